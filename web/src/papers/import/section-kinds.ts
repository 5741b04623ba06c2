// The kind a section heading names ("二、填空题") decides a question's type where its content cannot:
// a question without options is a fill-in-the-blank one under "填空题", and a true/false question
// becomes single choice between "正确" and "错误", since the bank has no true/false type. Where options
// parse, they decide. Pure.
import type { JSONContent } from "@/lib/records";
import { allText, type StructuredQuestion } from "@/lib/structured-text";

export type SectionKind = "true_false" | "multiple_choice" | "fill_in_the_blank" | "short_answer" | "choice";

/** First match wins: "多项选择题" is multiple choice before it is choice. */
const KIND_WORDS: readonly [RegExp, SectionKind][] = [
  [/判断题/, "true_false"],
  [/多选题|多项选择/, "multiple_choice"],
  [/填空题/, "fill_in_the_blank"],
  [/解答题|简答题|计算题|证明题/, "short_answer"],
  [/选择题|单选题|单项选择/, "choice"],
];

export function sectionKindOf(title: string): SectionKind | null {
  return KIND_WORDS.find(([words]) => words.test(title))?.[1] ?? null;
}

export const TRUE_FALSE_NOTE = "判断题按单选题导入，选项为“正确”“错误”（题库暂无判断题题型）";

const paragraphOf = (text: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const TRUE_ANSWERS = new Set(["正确", "对", "√", "✓", "✔", "T", "是", "A"]);
const FALSE_ANSWERS = new Set(["错误", "错", "×", "✗", "✘", "X", "F", "否", "B"]);

/** "A" for a true answer, "B" for a false one, null when the answer says neither. */
function trueFalseLetter(answer: JSONContent | null): "A" | "B" | null {
  const said = allText(answer?.content ?? []).replace(/[\s。.（）()]/g, "");
  if (TRUE_ANSWERS.has(said)) return "A";
  if (FALSE_ANSWERS.has(said)) return "B";
  return null;
}

function asTrueFalse(question: StructuredQuestion): StructuredQuestion {
  const letter = trueFalseLetter(question.answer);
  return {
    ...question,
    type: "single_choice",
    options: [
      { label: "A", value: paragraphOf("正确"), isAnswer: letter === "A" },
      { label: "B", value: paragraphOf("错误"), isAnswer: letter === "B" },
    ],
    answer: letter === null ? question.answer : paragraphOf(letter),
  };
}

/** The question with the type its section names, where its content leaves the type open. */
export function withSectionKind(question: StructuredQuestion, kind: SectionKind | null): StructuredQuestion {
  if (kind === null || question.type === "composite") return question;
  const hasOptions = (question.options ?? []).length > 0;
  if (hasOptions) {
    return kind === "multiple_choice" ? { ...question, type: "multiple_choice" } : question;
  }
  if (question.type !== "short_answer") return question;
  if (kind === "fill_in_the_blank") return { ...question, type: "fill_in_the_blank" };
  if (kind === "true_false") return asTrueFalse(question);
  return question;
}
