// Document text off the runtime's main thread: each extraction runs in its own worker thread
// with a memory ceiling and a time limit, at most two at a time, so the runtime keeps answering
// other requests while a large, slow or hostile document is read.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import type { DocumentJob, DocumentOutcome } from "./document-worker";

export const DOCUMENT_EXTENSIONS = new Set([".docx", ".xlsx", ".pptx", ".pdf"]);

const TIME_LIMIT_MS = 30_000;
const HEAP_LIMIT_MB = 1024;
const MAX_RUNNING = 2;

/** The worker script sits beside the bundle's entry; this code is in the entry or in chunks/. */
function workerScript(): string | undefined {
  for (const candidate of ["./document-worker.mjs", "../document-worker.mjs"]) {
    const path = fileURLToPath(new URL(candidate, import.meta.url));
    if (existsSync(path)) return path;
  }
  return undefined;
}

let running = 0;
const waiting: Array<() => void> = [];

/** Waits for one of the worker slots; the answer gives it back (to the next waiter first). */
async function takeSlot(): Promise<() => void> {
  if (running < MAX_RUNNING) running += 1;
  else await new Promise<void>((resolve) => waiting.push(resolve));
  return () => {
    const next = waiting.shift();
    if (next) next();
    else running -= 1;
  };
}

function failureMessage(error: Error): string {
  if ((error as NodeJS.ErrnoException).code === "ERR_WORKER_OUT_OF_MEMORY")
    return "文档过于复杂，提取文字时超出内存上限，已停止。";
  return `提取文档文字失败：${error.message}`;
}

function runWorker(script: string, job: DocumentJob): Promise<string> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(script, {
      workerData: job,
      transferList: [job.data.buffer as ArrayBuffer],
      resourceLimits: { maxOldGenerationSizeMb: HEAP_LIMIT_MB },
      // Whatever a parser prints must not reach standard output, which carries protocol lines.
      stdout: true,
    });
    worker.stdout.on("data", (chunk: Buffer) => process.stderr.write(chunk));
    let settled = false;
    const finish = (outcome: string | Error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      void worker.terminate();
      if (outcome instanceof Error) reject(outcome);
      else resolve(outcome);
    };
    const timer = setTimeout(
      () => finish(new Error(`提取文档文字超过 ${TIME_LIMIT_MS / 1000} 秒，已停止。`)),
      TIME_LIMIT_MS,
    );
    worker.on("message", (outcome: DocumentOutcome) =>
      finish(outcome.ok ? outcome.text : new Error(outcome.message)),
    );
    worker.on("error", (error) => finish(new Error(failureMessage(error))));
    worker.on("exit", () => finish(new Error("文档解析意外结束，未能提取文字。")));
  });
}

/**
 * The text of a .docx, .xlsx, .pptx or .pdf file (pages of a PDF separated by "\f"), read in a
 * worker thread. The bytes are moved to the worker: `data` is unusable afterwards.
 */
export async function extractInWorker(extension: string, data: Buffer): Promise<string> {
  const script = workerScript();
  if (!script) throw new Error("找不到文档解析组件 document-worker.mjs，请重新安装应用。");
  // Only a buffer that owns its whole memory can be moved; a pooled slice is copied first.
  const bytes =
    data.byteOffset === 0 && data.byteLength === data.buffer.byteLength ? data : new Uint8Array(data);
  const release = await takeSlot();
  try {
    return await runWorker(script, { extension, data: bytes });
  } finally {
    release();
  }
}
