// A paper (or the composer's cart) as the analysis reads it: one entry per item, numbered through
// the whole paper, with the facts the tables and charts group by. No React here.
import type { Difficulty, PaperDetail, Question } from "@/lib/records";
import { contentToPlainText, isDifficulty, TagKind, tagsOf } from "@/lib/records";

export type AnalysisItem = {
  /** The item's number through the whole paper, from 1 (sections do not restart it). */
  number: number;
  questionId: string;
  /** The stem as one line of plain text, "（无题干）" when empty. */
  title: string;
  /** In points; a missing, negative or unreadable score counts as 0. */
  score: number;
  type: string;
  /** Null when the question states no known difficulty. */
  difficulty: Difficulty | null;
  /** The distinct "知识点" tags, in the order the question lists them. */
  knowledge: string[];
  categoryId: string | null;
  categoryName: string | null;
  /** Sub-questions of a composite item: they count with the item's own score. */
  parts: number;
};

/** What the analysis reads of a question; stored records may lack any of it but the id. */
type QuestionFacts = { id: string } & Partial<
  Pick<Question, "type" | "title" | "difficulty" | "categoryId" | "categoryName" | "tags" | "subQuestions">
>;

function knowledgeOf(question: QuestionFacts): string[] {
  const seen = new Set<string>();
  for (const tag of tagsOf(question)) {
    const value = typeof tag.value === "string" ? tag.value.trim() : "";
    if (tag.kind === TagKind.Knowledge && value !== "") seen.add(value);
  }
  return [...seen];
}

function readScore(score: unknown): number {
  return typeof score === "number" && Number.isFinite(score) && score > 0 ? score : 0;
}

function typeOf(type: unknown): string {
  return typeof type === "string" && type !== "" ? type : "unknown";
}

function analysisItem(number: number, question: QuestionFacts, score: unknown): AnalysisItem {
  const title = contentToPlainText(question.title).replace(/\s+/g, " ").trim();
  const categoryName = question.categoryName?.trim();
  return {
    number,
    questionId: question.id,
    title: title === "" ? "（无题干）" : title,
    score: readScore(score),
    type: typeOf(question.type),
    difficulty: isDifficulty(question.difficulty) ? question.difficulty : null,
    knowledge: knowledgeOf(question),
    categoryId: question.categoryId ?? null,
    categoryName: categoryName ? categoryName : null,
    parts: Array.isArray(question.subQuestions) ? question.subQuestions.length : 0,
  };
}

/** Every item of every section, in paper order. */
export function itemsOfPaper(paper: Pick<PaperDetail, "sections">): AnalysisItem[] {
  const items: AnalysisItem[] = [];
  for (const section of paper.sections)
    for (const item of section.items) {
      const question: QuestionFacts = item.question ?? { id: item.questionId };
      items.push(analysisItem(items.length + 1, question, item.score));
    }
  return items;
}

/** The cart in its order; its questions have no score yet. */
export function itemsOfCart(cart: readonly QuestionFacts[]): AnalysisItem[] {
  return cart.map((question, index) => analysisItem(index + 1, question, null));
}
