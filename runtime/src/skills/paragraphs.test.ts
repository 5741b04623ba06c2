import { describe, expect, it } from "vitest";
import { chunkParagraphs, splitParagraphs } from "./paragraphs";

describe("paragraphs and chunks", () => {
  it("splits at blank lines, else at lines, and numbers pages at form feeds", () => {
    expect(splitParagraphs("a\nb\n\nc").map((p) => p.text)).toEqual(["a\nb", "c"]);
    expect(splitParagraphs("a\r\nb").map((p) => p.text)).toEqual(["a", "b"]);
    expect(splitParagraphs("一\f二\n\n三").map((p) => [p.index, p.page])).toEqual([
      [0, 1],
      [1, 2],
      [2, 2],
    ]);
  });

  it("keeps each question with its options and starts a chunk after the limit of questions", () => {
    const text = "1. 甲\nA. a\nB. b\n2. 乙\n（1）小问\n（2）小问\n3. 丙\nA. c";
    const chunks = chunkParagraphs(splitParagraphs(text), { questionsPerChunk: 2, maxChars: 6000 });
    expect(chunks.map((chunk) => chunk.map((p) => p.text).join("|"))).toEqual([
      "1. 甲|A. a|B. b|2. 乙|（1）小问|（2）小问",
      "3. 丙|A. c",
    ]);
  });

  it("cuts by size when no question numbers are present", () => {
    const paragraphs = splitParagraphs(["x".repeat(40), "y".repeat(40), "z".repeat(40)].join("\n\n"));
    expect(chunkParagraphs(paragraphs, { maxChars: 100 }).map((chunk) => chunk.length)).toEqual([2, 1]);
  });
});
