// What the plain Word export leaves out, and the success message that says so. The plain export
// writes text only; a teacher who did not know that would hand out a paper with holes.
import type { PaperDetail } from "@/lib/records";

export type LeftOut = { formulas: number; pictures: number };

function countInto(value: unknown, counts: LeftOut): void {
  if (Array.isArray(value)) {
    for (const entry of value) countInto(entry, counts);
    return;
  }
  if (typeof value !== "object" || value === null) return;
  const node = value as { type?: unknown; attrs?: { latex?: unknown } };
  if (node.type === "math" || node.type === "mathInline") {
    if (typeof node.attrs?.latex === "string" && node.attrs.latex.trim() !== "") counts.formulas += 1;
    return;
  }
  if (node.type === "image") {
    counts.pictures += 1;
    return;
  }
  for (const entry of Object.values(value)) countInto(entry, counts);
}

/** The formulas and pictures in every question of the paper: stems, options, answers, explanations, parts. */
export function leftOutOfPlainExport(paper: Pick<PaperDetail, "sections">): LeftOut {
  const counts: LeftOut = { formulas: 0, pictures: 0 };
  for (const section of paper.sections ?? []) {
    for (const item of section.items ?? []) countInto(item.question, counts);
  }
  return counts;
}

export const PLAIN_EXPORT_DONE = "Word 已生成，请查看下载";

/** The plain export's success message: what it left out, and where to get it. */
export function plainExportMessage({ formulas, pictures }: LeftOut): string {
  if (formulas === 0 && pictures === 0) return PLAIN_EXPORT_DONE;
  return `已导出纯文本版：其中 ${formulas} 个公式、${pictures} 张图片未包含，需要时请用「导出 Word（含公式与图片）」`;
}

export const PLAIN_EXPORT_TOOLTIP = "纯文本 Word 文档：只含文字，公式与图片不导出";
export const RICH_EXPORT_TOOLTIP = "Word 文档，含可编辑公式与图片";
