// Text of a PDF, page by page, through pdf.js (Mozilla's PDF reader, here without its own
// worker thread: it already runs in the document worker). Chinese PDFs mostly use CID fonts,
// whose text pdf.js decodes with the character maps shipped beside the bundle in pdfjs/cmaps.
// Font programs are never evaluated as code.
import { dirname, join } from "node:path";

type PdfJs = typeof import("pdfjs-dist/legacy/build/pdf.mjs");

let loading: Promise<PdfJs> | undefined;

function loadPdfJs(): Promise<PdfJs> {
  loading ??= (async () => {
    // With the worker's handler on the global scope pdf.js parses in this thread.
    const worker = await import("pdfjs-dist/legacy/build/pdf.worker.mjs");
    (globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = worker;
    return import("pdfjs-dist/legacy/build/pdf.mjs");
  })();
  return loading;
}

/**
 * The character maps sit beside the entry script (resources/sidecar/pdfjs/cmaps/); in the
 * document worker process.argv[1] is the worker's script, in the same folder.
 */
const cmapDir = (): string => `${join(dirname(process.argv[1] ?? "."), "pdfjs", "cmaps")}/`;

type TextItem = { str?: string; hasEOL?: boolean };

export async function pdfPageTexts(data: Buffer): Promise<string[]> {
  const pdfjs = await loadPdfJs();
  const document = await pdfjs.getDocument({
    data: new Uint8Array(data),
    cMapUrl: cmapDir(),
    cMapPacked: true,
    isEvalSupported: false,
    disableFontFace: true,
    useSystemFonts: false,
    verbosity: 0,
  }).promise;
  try {
    const pages: string[] = [];
    for (let number = 1; number <= document.numPages; number += 1) {
      const page = await document.getPage(number);
      const content = await page.getTextContent();
      let text = "";
      for (const item of content.items as TextItem[]) {
        text += item.str ?? "";
        if (item.hasEOL) text += "\n";
      }
      pages.push(
        text
          .replace(/[ \t]+\n/g, "\n")
          .replace(/\n{3,}/g, "\n\n")
          .trim(),
      );
      page.cleanup();
    }
    return pages;
  } finally {
    await document.destroy();
  }
}
