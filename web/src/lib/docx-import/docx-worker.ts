// Reads a Word document off the main thread: the page sends the file's bytes, the worker answers
// progress reports and then the document or a failure message for the user.
import { readDocx } from "./document-reader";
import { DocxReadError, READ_FAILURES } from "./package";
import type { WorkerAnswer, WorkerRequest } from "./worker-messages";

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
};

scope.onmessage = (event) => {
  try {
    const content = readDocx(new Uint8Array(event.data.bytes), (done, total) =>
      scope.postMessage({ kind: "progress", done, total }),
    );
    scope.postMessage({ kind: "done", content });
  } catch (error) {
    // Anything else the reader trips over in a file is a file it cannot read.
    const message = error instanceof DocxReadError ? error.message : READ_FAILURES.corrupt;
    if (!(error instanceof DocxReadError)) console.warn("Word 文档读取失败", error);
    scope.postMessage({ kind: "failed", message });
  }
};
