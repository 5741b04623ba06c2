// A small reader for ZIP archives (the container of .docx, .xlsx and .pptx): lists entries and
// inflates one by name, within the document's inflate budget. ZIP64 is not supported.
import { documentBudget, type InflateBudget, inflateWithin, partLimit, spend } from "./inflate-budget";

export type ZipEntry = {
  name: string;
  method: number;
  compressedSize: number;
  size: number;
  localOffset: number;
};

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
  // A size the header admits to is refused before any work; a hidden one meets the output limit.
  if (entry.size > partLimit(budget)) spend(budget, entry.size);
  const start = local + 30 + data.readUInt16LE(local + 26) + data.readUInt16LE(local + 28);
  const raw = data.subarray(start, start + entry.compressedSize);
  if (entry.method === 8) return inflateWithin(raw, "raw", budget);
  if (entry.method !== 0) throw new Error(`不支持的 ZIP 压缩方式 ${entry.method}`);
  spend(budget, raw.length);
  return Buffer.from(raw);
}
