// The document worker's entry (bundled as document-worker.mjs beside the runtime's entry): reads
// the text of each document it is given, one at a time, and posts the outcome back.
import { parentPort } from "node:worker_threads";
import { extractDocumentText } from "./extract-text";

export type DocumentJob = { extension: string; data: Uint8Array };
export type DocumentOutcome = { ok: true; text: string } | { ok: false; message: string };

async function run(job: DocumentJob): Promise<DocumentOutcome> {
  try {
    const data = Buffer.from(job.data.buffer, job.data.byteOffset, job.data.byteLength);
    return { ok: true, text: await extractDocumentText(job.extension, data) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}

const port = parentPort;
port?.on("message", (job: DocumentJob) => {
  void run(job).then((outcome) => port.postMessage(outcome));
});
