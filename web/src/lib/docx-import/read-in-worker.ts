// Reads a chosen .docx in a web worker. Loaded on first use, with the worker it starts; the file's
// size is checked before its bytes are read, and cancelling ends the worker at once.
import type { DocxContent } from "./document-reader";
import { DocxReadError, MAX_FILE_BYTES } from "./package";
import type { WorkerAnswer, WorkerRequest } from "./worker-messages";

export class ReadCancelled extends Error {
  constructor() {
    super("已取消");
    this.name = "ReadCancelled";
  }
}

export type DocxReading = { result: Promise<DocxContent>; cancel(): void };

export function readDocxInWorker(file: Blob, onProgress: (done: number, total: number) => void): DocxReading {
  let worker: Worker | null = null;
  let cancelled = false;
  let rejectRead: (error: Error) => void = () => {};
  const result = new Promise<DocxContent>((resolve, reject) => {
    rejectRead = reject;
    if (file.size > MAX_FILE_BYTES) {
      reject(new DocxReadError("tooLarge"));
      return;
    }
    file.arrayBuffer().then((bytes) => {
      if (cancelled) return;
      worker = new Worker(new URL("./docx-worker.ts", import.meta.url), { type: "module" });
      worker.onmessage = (event: MessageEvent<WorkerAnswer>) => {
        const answer = event.data;
        if (answer.kind === "progress") onProgress(answer.done, answer.total);
        else {
          worker?.terminate();
          if (answer.kind === "done") resolve(answer.content);
          else reject(new Error(answer.message));
        }
      };
      worker.onerror = (event) => {
        worker?.terminate();
        reject(new Error(`读取 Word 文档失败：${event.message || "后台线程出错"}`));
      };
      const request: WorkerRequest = { bytes };
      worker.postMessage(request, [bytes]);
    }, reject);
  });
  return {
    result,
    cancel: () => {
      cancelled = true;
      worker?.terminate();
      rejectRead(new ReadCancelled());
    },
  };
}
