// A small reader for ZIP archives (the container of .docx, .xlsx and .pptx): lists entries and
// inflates one by name. ZIP64 is not supported. What a document may inflate to is capped per
// entry and in total, whatever sizes its headers claim, so a small "zip bomb" is refused.
import { inflateRawSync } from "node:zlib";

const MB = 1024 * 1024;
const MAX_ENTRY_BYTES = 64 * MB;
const MAX_DOCUMENT_BYTES = 128 * MB;

export type ZipEntry = {
  name: string;
  method: number;
  compressedSize: number;
  size: number;
  localOffset: number;
};

/** What is left of one document's inflate allowance; share one between its entries. */
export type InflateBudget = { remaining: number };

export const documentBudget = (): InflateBudget => ({ remaining: MAX_DOCUMENT_BYTES });

export class DocumentTooLargeError extends Error {
  constructor() {
    super(
      `文档解压后的内容过大（单个部件最多 ${MAX_ENTRY_BYTES / MB} MB，合计最多 ${MAX_DOCUMENT_BYTES / MB} MB），可能是压缩炸弹，已拒绝提取。`,
    );
    this.name = "DocumentTooLargeError";
  }
}

export function readZipEntries(data: Buffer): ZipEntry[] {
  let end = -1;
  for (let index = data.length - 22; index >= Math.max(0, data.length - 22 - 65_535); index -= 1) {
    if (data.readUInt32LE(index) === 0x06054b50) {
      end = index;
      break;
    }
  }
  if (end < 0) throw new Error("不是有效的 ZIP 文件");
  const count = data.readUInt16LE(end + 10);
  let offset = data.readUInt32LE(end + 16);
  const entries: ZipEntry[] = [];
  for (let index = 0; index < count; index += 1) {
    if (offset + 46 > data.length || data.readUInt32LE(offset) !== 0x02014b50)
      throw new Error("ZIP 目录已损坏");
    const nameLength = data.readUInt16LE(offset + 28);
    const extraLength = data.readUInt16LE(offset + 30);
    const commentLength = data.readUInt16LE(offset + 32);
    entries.push({
      name: data.toString("utf8", offset + 46, offset + 46 + nameLength),
      method: data.readUInt16LE(offset + 10),
      compressedSize: data.readUInt32LE(offset + 20),
      size: data.readUInt32LE(offset + 24),
      localOffset: data.readUInt32LE(offset + 42),
    });
    offset += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

export function readZipEntry(
  data: Buffer,
  entry: ZipEntry,
  budget: InflateBudget = documentBudget(),
): Buffer {
  const local = entry.localOffset;
  if (local + 30 > data.length || data.readUInt32LE(local) !== 0x04034b50) throw new Error("ZIP 条目已损坏");
  const limit = Math.min(MAX_ENTRY_BYTES, budget.remaining);
  if (entry.size > limit) throw new DocumentTooLargeError();
  const start = local + 30 + data.readUInt16LE(local + 26) + data.readUInt16LE(local + 28);
  const raw = data.subarray(start, start + entry.compressedSize);
  let out: Buffer;
  if (entry.method === 0) {
    if (raw.length > limit) throw new DocumentTooLargeError();
    out = Buffer.from(raw);
  } else if (entry.method === 8) {
    try {
      // The header's size may lie; the output limit holds whatever the stream expands to.
      out = inflateRawSync(raw, { maxOutputLength: Math.max(1, limit) });
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code === "ERR_BUFFER_TOO_LARGE") throw new DocumentTooLargeError();
      throw error;
    }
  } else {
    throw new Error(`不支持的 ZIP 压缩方式 ${entry.method}`);
  }
  budget.remaining -= out.length;
  return out;
}
