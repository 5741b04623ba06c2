// Text of office documents and PDFs, for the read tool and file previews. Parsing is CPU-bound
// and meets hostile files: it runs in the document worker (see extract-in-worker.ts), never on
// the runtime's main thread.
import { DocumentTooLargeError, documentBudget, inflateWithin } from "./inflate-budget";
import { pdfPageTexts } from "./pdf-text";
import { readZipEntries, readZipEntry } from "./zip";

const decodeXml = (text: string): string =>
  text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#x([0-9a-fA-F]+);/g, (_, hex: string) => String.fromCodePoint(Number.parseInt(hex, 16)))
    .replace(/&#(\d+);/g, (_, dec: string) => String.fromCodePoint(Number(dec)))
    .replace(/&amp;/g, "&");

/** The document's parts by name, each inflated on first read within one shared allowance. */
function zipFiles(data: Buffer): Map<string, () => string> {
  const budget = documentBudget();
  const files = new Map<string, () => string>();
  for (const entry of readZipEntries(data))
    files.set(entry.name, () => readZipEntry(data, entry, budget).toString("utf8"));
  return files;
}

const numbered = (names: string[], pattern: RegExp): string[] =>
  names
    .filter((name) => pattern.test(name))
    .sort((a, b) => Number(a.match(pattern)?.[1] ?? 0) - Number(b.match(pattern)?.[1] ?? 0));

/** Paragraph texts of Office XML: each closing paragraph tag ends one line. */
function paragraphs(xml: string, paragraphTag: string, textTag: string): string[] {
  const textPattern = new RegExp(`<${textTag}(?:\\s[^>]*)?>([^<]*)</${textTag}>|<w:tab/>|<w:br/>`, "g");
  return xml.split(`</${paragraphTag}>`).map((part) => {
    let line = "";
    for (const match of part.matchAll(textPattern)) {
      if (match[0] === "<w:tab/>") line += "\t";
      else if (match[0] === "<w:br/>") line += "\n";
      else line += decodeXml(match[1] ?? "");
    }
    return line;
  });
}

function docxText(data: Buffer): string {
  const document = zipFiles(data).get("word/document.xml");
  if (!document) throw new Error("docx 缺少 word/document.xml");
  return paragraphs(document(), "w:p", "w:t")
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

function pptxText(data: Buffer): string {
  const files = zipFiles(data);
  const slides = numbered([...files.keys()], /^ppt\/slides\/slide(\d+)\.xml$/);
  return slides
    .map((name, index) => {
      const lines = paragraphs(files.get(name)?.() ?? "", "a:p", "a:t").filter((line) => line.trim());
      return `## 幻灯片 ${index + 1}\n${lines.join("\n")}`;
    })
    .join("\n\n");
}

function xlsxText(data: Buffer): string {
  const files = zipFiles(data);
  const shared = [...(files.get("xl/sharedStrings.xml")?.() ?? "").matchAll(/<si>([\s\S]*?)<\/si>/g)].map(
    (match) =>
      [...(match[1] ?? "").matchAll(/<t(?:\s[^>]*)?>([^<]*)<\/t>/g)]
        .map((text) => decodeXml(text[1] ?? ""))
        .join(""),
  );
  const sheetNames = [
    ...(files.get("xl/workbook.xml")?.() ?? "").matchAll(/<sheet\b[^>]*\bname="([^"]*)"/g),
  ].map((m) => decodeXml(m[1] ?? ""));
  const sheets = numbered([...files.keys()], /^xl\/worksheets\/sheet(\d+)\.xml$/);
  return sheets
    .map((name, index) => {
      const rows = [...(files.get(name)?.() ?? "").matchAll(/<row\b[^>]*>([\s\S]*?)<\/row>/g)].map((row) =>
        [...(row[1] ?? "").matchAll(/<c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)]
          .map((cell) => {
            const attrs = cell[1] ?? "";
            const body = cell[2] ?? "";
            const value = decodeXml(body.match(/<v>([^<]*)<\/v>/)?.[1] ?? "");
            if (/\bt="s"/.test(attrs)) return shared[Number(value)] ?? "";
            if (/\bt="inlineStr"/.test(attrs))
              return [...body.matchAll(/<t(?:\s[^>]*)?>([^<]*)<\/t>/g)]
                .map((t) => decodeXml(t[1] ?? ""))
                .join("");
            return value;
          })
          .join("\t"),
      );
      return `## ${sheetNames[index] ?? `工作表 ${index + 1}`}\n${rows.join("\n")}`;
    })
    .join("\n\n");
}

/** Decodes the strings shown by a PDF content stream's text operators. */
function pdfStreamText(content: string): string {
  let out = "";
  const literal = (raw: string) =>
    raw.replace(/\\([nrtbf()\\]|[0-7]{1,3})/g, (_, esc: string) => {
      const map: Record<string, string> = {
        n: "\n",
        r: "\r",
        t: "\t",
        b: "\b",
        f: "\f",
        "(": "(",
        ")": ")",
        "\\": "\\",
      };
      return map[esc] ?? String.fromCharCode(Number.parseInt(esc, 8));
    });
  const hex = (raw: string) => {
    const clean = raw.replace(/\s/g, "");
    const bytes = Buffer.from(clean.length % 2 ? `${clean}0` : clean, "hex");
    if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff)
      return bytes.subarray(2).swap16().toString("utf16le");
    return bytes.toString("latin1");
  };
  const token = /\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|\[|\]|T\*|Tj|TJ|'|"|Td|TD|ET|BT/g;
  let pending: string[] = [];
  for (const match of content.matchAll(token)) {
    const value = match[0];
    if (value.startsWith("(")) pending.push(literal(value.slice(1, -1)));
    else if (value.startsWith("<")) pending.push(hex(value.slice(1, -1)));
    else if (value === "Tj" || value === "TJ" || value === "'" || value === '"') {
      if (value === "'" || value === '"') out += "\n";
      out += pending.join("");
      pending = [];
    } else if (value === "T*" || value === "Td" || value === "TD" || value === "ET") {
      if (!out.endsWith("\n")) out += "\n";
    } else if (value !== "[" && value !== "]") pending = [];
  }
  return out;
}

/** A plain reader for simple PDFs, used when pdf.js cannot read the file. */
function simplePdfText(data: Buffer): string {
  const source = data.toString("latin1");
  const budget = documentBudget();
  const objects = new Map<string, { dict: string; stream?: Buffer }>();
  const order: string[] = [];
  for (const match of source.matchAll(/(\d+)\s+(\d+)\s+obj\b([\s\S]*?)endobj/g)) {
    const body = match[3] ?? "";
    const streamAt = body.search(/stream\r?\n/);
    const dict = streamAt >= 0 ? body.slice(0, streamAt) : body;
    let stream: Buffer | undefined;
    if (streamAt >= 0) {
      const start = body.indexOf("\n", streamAt) + 1;
      const end = body.lastIndexOf("endstream");
      let raw: Buffer = Buffer.from(body.slice(start, end), "latin1");
      if (/\/FlateDecode/.test(dict)) {
        try {
          raw = inflateWithin(raw, "zlib", budget);
        } catch (error) {
          if (error instanceof DocumentTooLargeError) throw error;
          raw = Buffer.alloc(0);
        }
      }
      stream = raw;
    }
    const key = `${match[1]} ${match[2]}`;
    objects.set(key, { dict, stream });
    order.push(key);
  }
  const pages = order.filter((key) => /\/Type\s*\/Page\b(?!s)/.test(objects.get(key)?.dict ?? ""));
  const contentsOf = (dict: string): string[] => {
    const single = dict.match(/\/Contents\s+(\d+)\s+(\d+)\s+R/);
    if (single) return [`${single[1]} ${single[2]}`];
    const list = dict.match(/\/Contents\s*\[([^\]]*)\]/);
    return list
      ? [...(list[1] ?? "").matchAll(/(\d+)\s+(\d+)\s+R/g)].map((ref) => `${ref[1]} ${ref[2]}`)
      : [];
  };
  const streamText = (key: string) => {
    const stream = objects.get(key)?.stream;
    return stream ? pdfStreamText(stream.toString("latin1")) : "";
  };
  const texts =
    pages.length > 0
      ? pages.map((page) =>
          contentsOf(objects.get(page)?.dict ?? "")
            .map(streamText)
            .join("\n"),
        )
      : order.map(streamText).filter((text) => text.trim());
  return texts.map((text) => text.replace(/\n{3,}/g, "\n\n").trim()).join("\n\f\n");
}

async function pdfText(data: Buffer): Promise<string> {
  try {
    return (await pdfPageTexts(data)).join("\n\f\n");
  } catch (error) {
    process.stderr.write(
      `pdf: pdf.js could not read the file (${(error as Error).message}); using the plain reader\n`,
    );
    return simplePdfText(data);
  }
}

/** Extracts the text of a .docx, .xlsx, .pptx or .pdf file; pages of a PDF are separated by "\f". */
export async function extractDocumentText(extension: string, data: Buffer): Promise<string> {
  switch (extension.toLowerCase()) {
    case ".docx":
      return docxText(data);
    case ".xlsx":
      return xlsxText(data);
    case ".pptx":
      return pptxText(data);
    case ".pdf":
      return pdfText(data);
    default:
      throw new Error(`不支持的文档类型 ${extension}`);
  }
}
