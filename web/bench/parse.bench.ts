// Parsing figures: the fast-mode parser on long documents and the quick-parse paper import on a
// 500-question paste made from the shared samples.
import { describe, it } from "vitest";
import { parseFastDocument } from "@/lib/structured-text";
import { parsePaper } from "@/papers/import/paper-grammar";
import { longPastedPaper, numberedFastDocument, singleFastDocuments } from "./generated-material";
import { measure } from "./measure";

function expectCount(what: string, actual: number, expected: number): void {
  if (actual !== expected) throw new Error(`${what}: ${actual} questions instead of ${expected}`);
}

describe("parsing", () => {
  it("fast mode", async () => {
    const document = numberedFastDocument(300);
    await measure(
      `fast mode, one document of 300 numbered questions (${document.content?.length} paragraphs) to its parts`,
      { runs: 30, warmup: 3 },
      () => parseFastDocument(document),
      (question) => expectCount("fast mode", question?.subQuestions?.length ?? 0, 300),
    );
    const documents = singleFastDocuments(300);
    await measure(
      "fast mode, 300 one-question documents, each parsed",
      { runs: 30, warmup: 3 },
      () => documents.map((d) => parseFastDocument(d)),
      (questions) => expectCount("fast mode", questions.filter((q) => q?.options?.length === 4).length, 300),
    );
  });

  it("quick-parse paper import", async () => {
    const paste = longPastedPaper(500);
    await measure(
      `quick-parse, a 500-question paper from the samples (${paste.content?.length} paragraphs) to its preview`,
      { runs: 20, warmup: 3 },
      () => parsePaper(paste),
      (paper) =>
        expectCount(
          "quick-parse",
          paper.sections.reduce((sum, section) => sum + section.questions.length, 0),
          500,
        ),
    );
  });
});
