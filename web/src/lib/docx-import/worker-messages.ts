// The messages between the page and the Word reading worker.
import type { DocxContent } from "./document-reader";

export type WorkerRequest = { bytes: ArrayBuffer };

export type WorkerAnswer =
  | { kind: "progress"; done: number; total: number }
  | { kind: "done"; content: DocxContent }
  | { kind: "failed"; message: string };
