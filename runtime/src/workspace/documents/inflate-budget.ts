// How much a document may inflate to: at most 64 MB per compressed part and 128 MB in all,
// whatever sizes its headers claim, so a small "zip bomb" is refused instead of filling memory.
import { inflateRawSync, inflateSync } from "node:zlib";

const MB = 1024 * 1024;
export const MAX_PART_BYTES = 64 * MB;
const MAX_DOCUMENT_BYTES = 128 * MB;

/** What is left of one document's allowance; share one between all its parts. */
export type InflateBudget = { remaining: number };

export const documentBudget = (): InflateBudget => ({ remaining: MAX_DOCUMENT_BYTES });

export class DocumentTooLargeError extends Error {
  constructor() {
    super(
      `文档解压后的内容过大（单个部件最多 ${MAX_PART_BYTES / MB} MB，合计最多 ${MAX_DOCUMENT_BYTES / MB} MB），可能是压缩炸弹，已拒绝提取。`,
    );
    this.name = "DocumentTooLargeError";
  }
}

/** The most one more part may hold now. */
export const partLimit = (budget: InflateBudget): number => Math.min(MAX_PART_BYTES, budget.remaining);

/** Counts `bytes` against the budget; throws when they do not fit. */
export function spend(budget: InflateBudget, bytes: number): void {
  if (bytes > partLimit(budget)) throw new DocumentTooLargeError();
  budget.remaining -= bytes;
}

/** Inflates raw deflate (ZIP) or zlib (PDF) data within the budget. */
export function inflateWithin(data: Buffer, format: "raw" | "zlib", budget: InflateBudget): Buffer {
  const options = { maxOutputLength: Math.max(1, partLimit(budget)) };
  let out: Buffer;
  try {
    // The output limit holds whatever the stream expands to.
    out = format === "raw" ? inflateRawSync(data, options) : inflateSync(data, options);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === "ERR_BUFFER_TOO_LARGE") throw new DocumentTooLargeError();
    throw error;
  }
  spend(budget, out.length);
  return out;
}
