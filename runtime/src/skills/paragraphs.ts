// Splitting a skill's text into numbered paragraphs (with their page, when the text carries
// form feeds between pages) and grouping them into chunks for the model.
export type Paragraph = { index: number; text: string; page: number | null };

export function splitParagraphs(text: string): Paragraph[] {
  const normalized = text.replace(/\r\n?/g, "\n");
  const hasPages = normalized.includes("\f");
  const paragraphs: Paragraph[] = [];
  normalized.split("\f").forEach((pageText, pageIndex) => {
    let blocks = pageText
      .split(/\n\s*\n/)
      .map((block) => block.trim())
      .filter(Boolean);
    // Text without blank lines: one line per paragraph.
    if (blocks.length <= 1)
      blocks = pageText
        .split("\n")
        .map((line) => line.trim())
        .filter(Boolean);
    for (const block of blocks)
      paragraphs.push({ index: paragraphs.length, text: block, page: hasPages ? pageIndex + 1 : null });
  });
  return paragraphs;
}

const QUESTION_START = /^\s*(?:\d{1,3}\s*[.、．)）]|第\s*\d+\s*题)/;

/**
 * Groups paragraphs into chunks: for reformatting, at most `questionsPerChunk` numbered
 * question starts per chunk; for both kinds, at most `maxChars` characters (a single longer
 * paragraph forms its own chunk).
 */
export function chunkParagraphs(
  paragraphs: Paragraph[],
  options: { questionsPerChunk?: number; maxChars: number },
): Paragraph[][] {
  const chunks: Paragraph[][] = [];
  let current: Paragraph[] = [];
  let chars = 0;
  let starts = 0;
  for (const paragraph of paragraphs) {
    const isStart = QUESTION_START.test(paragraph.text);
    const full =
      current.length > 0 &&
      (chars + paragraph.text.length > options.maxChars ||
        (isStart && options.questionsPerChunk !== undefined && starts >= options.questionsPerChunk));
    if (full) {
      chunks.push(current);
      current = [];
      chars = 0;
      starts = 0;
    }
    current.push(paragraph);
    chars += paragraph.text.length;
    if (isStart) starts += 1;
  }
  if (current.length > 0) chunks.push(current);
  return chunks;
}
