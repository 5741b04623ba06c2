import { describe, expect, it } from "vitest";
import type { JSONContent, PaperDetail, Question } from "@/lib/records";
import { leftOutOfPlainExport, plainExportMessage } from "./export-notice";

const p = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
const formula = (latex: string): JSONContent => ({ type: "mathInline", attrs: { latex } });
const picture: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };

function paperOf(...questions: Partial<Question>[]): Pick<PaperDetail, "sections"> {
  const items = questions.map((question, index) => ({
    id: `i${index}`,
    sectionId: "s",
    questionId: `q${index}`,
    score: 5,
    question: { id: `q${index}`, type: "single_choice", title: doc(), ...question } as Question,
  }));
  return { sections: [{ id: "s", title: "一、选择题", items }] };
}

describe("what the plain export leaves out", () => {
  it.each<[string, Pick<PaperDetail, "sections">, string]>([
    [
      "a paper of text only",
      paperOf({ title: doc(p({ type: "text", text: "已知" })) }),
      "Word 已生成，请查看下载",
    ],
    [
      "formulas in a stem, an option and a part; a picture in an explanation; an empty formula",
      paperOf(
        {
          title: doc(p({ type: "text", text: "若" }, formula("x^2=9"))),
          options: [{ label: "A", value: doc(p(formula("\\pm 3"))), isAnswer: true }],
          analysis: doc(p(picture)),
        },
        {
          type: "composite",
          subQuestions: [
            {
              id: "s",
              type: "short_answer",
              answer: null,
              title: doc({ type: "math", attrs: { latex: "a" } }, p(formula(" "))),
            },
          ],
        },
      ),
      "已导出纯文本版：其中 3 个公式、1 张图片未包含，需要时请用「导出 Word（含公式与图片）」",
    ],
  ])("%s", (_, paper, message) => {
    expect(plainExportMessage(leftOutOfPlainExport(paper))).toBe(message);
  });
});
