// What the preview panel says about each section: its question count, its score and its first three
// questions, numbered as the paper numbers them, each with its type and score; and the paper's total.
import { type JSONContent, questionTypeLabel } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import type { PaperPreview, PreviewSection } from "./paper-grammar";
import { TRUE_FALSE_NOTE } from "./section-kinds";

export const PREVIEWED_QUESTIONS = 3;

/** The text at the end of the first-child path, or null when that path ends at a node without text. */
function leadTextOf(node: JSONContent): string | null {
  let current: JSONContent = node;
  for (;;) {
    if (current.type === "text") return typeof current.text === "string" ? current.text : null;
    const first = Array.isArray(current.content) ? current.content[0] : undefined;
    if (first === undefined) return null;
    current = first;
  }
}

/** "无内容" for a question without stem; "解析中..." when the stem starts with a picture or a formula. */
export function questionLead(question: Pick<StructuredQuestion, "title">): string {
  if (question.title === null) return "无内容";
  return leadTextOf(question.title) ?? "解析中...";
}

/** A question as the summary reads it; without a `number` it is numbered by its place. */
type SummaryQuestion = Pick<StructuredQuestion, "title" | "type"> & {
  number?: number | null;
  score?: number | null;
};

export type SummaryLine = { text: string; note: string };
export type SectionSummary = {
  title: string;
  count: number;
  /** The sum of the scores the questions have; null when none has one. */
  score: number | null;
  /** The first three questions; `more` the others, which the panel shows on request. */
  lines: SummaryLine[];
  more: SummaryLine[];
  rest: number;
  note: string | null;
};

const scoreText = (score: number | null | undefined) =>
  typeof score === "number" ? `${score} 分` : "未设分值";

function scoreSum(questions: readonly { score?: number | null }[]): number | null {
  const scores = questions.flatMap((q) => (typeof q.score === "number" ? [q.score] : []));
  return scores.length === 0 ? null : scores.reduce((sum, score) => sum + score, 0);
}

export function sectionSummary(
  section: Pick<PreviewSection, "title"> & {
    kind?: PreviewSection["kind"];
    questions: readonly SummaryQuestion[];
  },
): SectionSummary {
  const count = section.questions.length;
  const lines = section.questions.map((q, i) => {
    const number = q.number === undefined ? i + 1 : q.number;
    return {
      text: number === null ? questionLead(q) : `${number}. ${questionLead(q)}`,
      note: `${questionTypeLabel(q.type)} · ${scoreText(q.score)}`,
    };
  });
  return {
    title: section.title,
    count,
    score: scoreSum(section.questions),
    lines: lines.slice(0, PREVIEWED_QUESTIONS),
    more: lines.slice(PREVIEWED_QUESTIONS),
    rest: Math.max(0, count - PREVIEWED_QUESTIONS),
    note: section.kind === "true_false" ? TRUE_FALSE_NOTE : null,
  };
}

/** "总分：50 分", and how many questions have no score yet. */
export function paperTotal(preview: PaperPreview): string {
  const questions = preview.sections.flatMap((s) => s.questions);
  const unscored = questions.filter((q) => q.score === null).length;
  const total = `总分：${scoreSum(questions) ?? 0} 分`;
  return unscored === 0 ? total : `${total}（${unscored} 道题未设分值）`;
}
