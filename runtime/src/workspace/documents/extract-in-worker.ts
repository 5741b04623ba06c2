// Document text off the runtime's main thread: extractions run in worker threads with a memory
// ceiling and a time limit, at most two at a time, so the runtime keeps answering other requests
// while a large, slow or hostile document is read. A worker that finished cleanly is kept for a
// short while for the next document (loading pdf.js takes most of a second); one that failed,
// ran out of memory or time is ended.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import type { DocumentJob, DocumentOutcome } from "./document-worker";

export const DOCUMENT_EXTENSIONS = new Set([".docx", ".xlsx", ".pptx", ".pdf"]);

const TIME_LIMIT_MS = 30_000;
const HEAP_LIMIT_MB = 1024;
const MAX_RUNNING = 2;
const KEEP_IDLE_MS = 20_000;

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

type IdleWorker = { worker: Worker; timer: NodeJS.Timeout };
const idle: IdleWorker[] = [];

function startWorker(script: string): Worker {
  const worker = new Worker(script, {
    resourceLimits: { maxOldGenerationSizeMb: HEAP_LIMIT_MB },
    // Whatever a parser prints must not reach standard output, which carries protocol lines.
    stdout: true,
  });
  worker.stdout.on("data", (chunk: Buffer) => process.stderr.write(chunk));
  // A failure is reported by the job that was running; between jobs it only ends the worker.
  worker.on("error", () => {});
  worker.on("exit", () => forgetIdle(worker));
  return worker;
}

function forgetIdle(worker: Worker): void {
  const index = idle.findIndex((entry) => entry.worker === worker);
  if (index < 0) return;
  clearTimeout(idle[index]?.timer);
  idle.splice(index, 1);
}

function takeWorker(script: string): Worker {
  const kept = idle.pop();
  if (!kept) return startWorker(script);
  clearTimeout(kept.timer);
  kept.worker.ref();
  return kept.worker;
}

function keepWorker(worker: Worker): void {
  worker.unref();
  const entry: IdleWorker = {
    worker,
    timer: setTimeout(() => {
      forgetIdle(worker);
      void worker.terminate();
    }, KEEP_IDLE_MS).unref(),
  };
  idle.push(entry);
}

function failureMessage(error: Error): string {
  if ((error as NodeJS.ErrnoException).code === "ERR_WORKER_OUT_OF_MEMORY")
    return "文档过于复杂，提取文字时超出内存上限，已停止。";
  return `提取文档文字失败：${error.message}`;
}

function runJob(worker: Worker, job: DocumentJob): Promise<string> {
  return new Promise((resolve, reject) => {
    const finish = (outcome: string | Error, reusable: boolean) => {
      clearTimeout(timer);
      worker.off("message", onMessage);
      worker.off("error", onError);
      worker.off("exit", onExit);
      if (reusable) keepWorker(worker);
      else void worker.terminate();
      if (outcome instanceof Error) reject(outcome);
      else resolve(outcome);
    };
    const onMessage = (outcome: DocumentOutcome) =>
      finish(outcome.ok ? outcome.text : new Error(outcome.message), true);
    const onError = (error: Error) => finish(new Error(failureMessage(error)), false);
    const onExit = () => finish(new Error("文档解析意外结束，未能提取文字。"), false);
    const timer = setTimeout(
      () => finish(new Error(`提取文档文字超过 ${TIME_LIMIT_MS / 1000} 秒，已停止。`), false),
      TIME_LIMIT_MS,
    );
    worker.on("message", onMessage);
    worker.on("error", onError);
    worker.on("exit", onExit);
    try {
      worker.postMessage(job, [job.data.buffer as ArrayBuffer]);
    } catch (error) {
      finish(error instanceof Error ? new Error(failureMessage(error)) : new Error(String(error)), false);
    }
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
    return await runJob(takeWorker(script), { extension, data: bytes });
  } finally {
    release();
  }
}
