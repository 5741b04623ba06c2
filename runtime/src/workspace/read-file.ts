// Reading a file's text for the model or a preview: the text of a .docx, .xlsx, .pptx or .pdf
// (extracted in a worker thread), or the file as UTF-8 text; binary files have none.
import { open, readFile, stat } from "node:fs/promises";
import { extname } from "node:path";
import { DOCUMENT_EXTENSIONS, extractInWorker } from "./documents/extract-in-worker";

const MAX_DOCUMENT_BYTES = 64 * 1024 * 1024;
const MAX_TEXT_BYTES = 16 * 1024 * 1024;

async function readHead(path: string, bytes: number): Promise<Buffer> {
  const handle = await open(path, "r");
  try {
    const buffer = Buffer.alloc(bytes);
    const { bytesRead } = await handle.read(buffer, 0, bytes, 0);
    return buffer.subarray(0, bytesRead);
  } finally {
    await handle.close();
  }
}

/**
 * Text of a file for the model or a preview: document text, or UTF-8 text (at most the first
 * 16 MB of a larger file); null for binary.
 */
export async function readFileText(
  path: string,
): Promise<{ text: string; kind: "text" | "document" } | null> {
  const extension = extname(path).toLowerCase();
  const { size } = await stat(path);
  if (DOCUMENT_EXTENSIONS.has(extension)) {
    if (size > MAX_DOCUMENT_BYTES) throw new Error("文档超过 64 MB，无法提取文字");
    return { text: await extractInWorker(extension, await readFile(path)), kind: "document" };
  }
  const data = size > MAX_TEXT_BYTES ? await readHead(path, MAX_TEXT_BYTES) : await readFile(path);
  if (data.subarray(0, 8192).includes(0)) return null;
  return { text: new TextDecoder("utf-8", { fatal: false }).decode(data), kind: "text" };
}
