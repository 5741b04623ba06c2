// Builds a paper's Word document and hands it to the web view as a download. Loaded on first export.
import { Packer } from "docx";
import type { PaperDetail } from "@/lib/records";
import { exportFileName } from "./file-name";
import type { HandoutOptions } from "./handout-settings";
import type { PictureSource } from "./images";
import { offerDownload } from "./offer-download";
import { buildPaperDocument, type ExportKind } from "./paper-document";

/** Draws a picture the writer cannot embed (WebP, AVIF, SVG) onto a canvas and reads it back as PNG. */
async function canvasToPng(blob: Blob): Promise<Uint8Array | null> {
  if (typeof createImageBitmap !== "function" || typeof OffscreenCanvas !== "function") return null;
  try {
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext("2d")?.drawImage(bitmap, 0, 0);
    bitmap.close();
    const png = await canvas.convertToBlob({ type: "image/png" });
    return new Uint8Array(await png.arrayBuffer());
  } catch {
    return null;
  }
}

export async function exportPaperToWord(
  paper: PaperDetail,
  kind: ExportKind,
  server: Omit<PictureSource, "toPng">,
  handout?: HandoutOptions,
): Promise<void> {
  const document =
    kind === "rich"
      ? await buildPaperDocument(paper, { kind, pictures: { ...server, toPng: canvasToPng }, handout })
      : await buildPaperDocument(paper, { kind });
  const file = await Packer.toBlob(document);
  offerDownload(file, exportFileName(paper.title, handout?.version));
}
