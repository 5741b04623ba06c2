// Opens a Word package (.docx) safely: the file's kind is told from its first bytes, so a renamed
// .doc or .pdf, or a password-protected document, gets its own message; entries are inflated only
// when asked for, and only within their declared size, which is checked against limits first (a
// zip bomb declares what it would inflate to, and fflate never writes past a declared size).
import { strFromU8, unzipSync } from "fflate";

export const MAX_FILE_BYTES = 50 * 1024 * 1024;
/** The most all entries of a package may declare together once inflated. */
export const MAX_INFLATED_BYTES = 300 * 1024 * 1024;
/** The most one entry may declare. */
export const MAX_ENTRY_BYTES = 120 * 1024 * 1024;

export const READ_FAILURES = {
  tooLarge: "文件超过 50 MB，无法导入",
  pdf: "这是 PDF 文件，不是 Word 文档（.docx），无法导入",
  oldWord: "这是旧版 Word 文档（.doc），请在 Word 或 WPS 中另存为 .docx 后再导入",
  encrypted: "文档设置了打开密码（已加密），请在 Word 中取消密码后再导入",
  notWord: "这不是 Word 文档（.docx），无法导入",
  corrupt: "Word 文档已损坏，无法读取",
  bomb: "文档解压后过大（超过 300 MB），可能是恶意文件，已拒绝导入",
} as const;

/** A file that cannot be imported; the message is for the user. */
export class DocxReadError extends Error {
  constructor(readonly reason: keyof typeof READ_FAILURES) {
    super(READ_FAILURES[reason]);
    this.name = "DocxReadError";
  }
}

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return signature.every((byte, i) => bytes[i] === byte);
}

/** Whether the bytes hold `name` in UTF-16LE, as a compound file's directory names its streams. */
function holdsUtf16(bytes: Uint8Array, name: string): boolean {
  const first = name.charCodeAt(0);
  const last = bytes.length - name.length * 2;
  for (let at = bytes.indexOf(first); at >= 0 && at <= last; at = bytes.indexOf(first, at + 1)) {
    let match = true;
    for (let i = 0; i < name.length && match; i += 1)
      match = bytes[at + 2 * i] === name.charCodeAt(i) && bytes[at + 2 * i + 1] === 0;
    if (match) return true;
  }
  return false;
}

const ZIP = [0x50, 0x4b, 0x03, 0x04];
const EMPTY_ZIP = [0x50, 0x4b, 0x05, 0x06];
const COMPOUND_FILE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const PDF = [0x25, 0x50, 0x44, 0x46];

/** Refuses what is not a Word package, by size and first bytes. */
export function checkFileKind(bytes: Uint8Array): void {
  if (bytes.length > MAX_FILE_BYTES) throw new DocxReadError("tooLarge");
  if (startsWith(bytes, PDF)) throw new DocxReadError("pdf");
  if (startsWith(bytes, COMPOUND_FILE)) {
    // Word keeps a password-protected .docx inside a compound file, beside its encryption header.
    throw new DocxReadError(holdsUtf16(bytes, "EncryptedPackage") ? "encrypted" : "oldWord");
  }
  if (!startsWith(bytes, ZIP) && !startsWith(bytes, EMPTY_ZIP)) throw new DocxReadError("notWord");
}

export type WordPackage = {
  /** An entry's bytes, or null when the package has none of that name. */
  bytes(name: string): Uint8Array | null;
  /** An entry as text, or null. */
  text(name: string): string | null;
};

/** Opens the package: checks its kind and the declared sizes of all its entries. */
export function openPackage(bytes: Uint8Array): WordPackage {
  checkFileKind(bytes);
  const sizes = new Map<string, number>();
  let total = 0;
  try {
    unzipSync(bytes, {
      filter: (file) => {
        sizes.set(file.name, file.originalSize);
        total += file.originalSize;
        return false;
      },
    });
  } catch {
    throw new DocxReadError("corrupt");
  }
  if (total > MAX_INFLATED_BYTES || [...sizes.values()].some((size) => size > MAX_ENTRY_BYTES))
    throw new DocxReadError("bomb");
  if (!sizes.has("word/document.xml")) {
    // A spreadsheet, a presentation or an OpenDocument file is a zip too.
    throw new DocxReadError("notWord");
  }
  const read = (name: string): Uint8Array | null => {
    if (!sizes.has(name)) return null;
    try {
      return unzipSync(bytes, { filter: (file) => file.name === name })[name] ?? null;
    } catch {
      throw new DocxReadError("corrupt");
    }
  };
  return {
    bytes: read,
    text: (name) => {
      const data = read(name);
      return data === null ? null : strFromU8(data);
    },
  };
}
