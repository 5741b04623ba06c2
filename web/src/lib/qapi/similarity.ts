// The similarity reads of the bank: the questions like one question, and the bank-wide groups of
// near-duplicates, which a large bank makes in the background (202 with progress until ready).
import type { QuestionWriteInput } from "@/lib/records";

export type SimilarOptions = {
  /** 0 to 1; the server's default is 0.8. */
  threshold?: number;
  /** At most 100; the server's default is 10. */
  limit?: number;
  includeArchived?: boolean;
};

/** A question's fields (as written) or a stored question's id, with the options of the search. */
export type SimilarRequest = (QuestionWriteInput | { id: string }) & SimilarOptions;

/** A question like the one asked about: `title` is its stem as plain text, cut at 120 characters. */
export type SimilarQuestion = { id: string; similarity: number; title: string };
export type SimilarQuestions = { items: SimilarQuestion[] };

export type DuplicateGroupsRequest = {
  threshold: number;
  categoryId?: string;
  page: number;
  pageSize: number;
};
/** Questions that are near-duplicates of each other. */
export type DuplicateGroup = { questions: SimilarQuestion[] };

export type DuplicateGroupsAnswer =
  /** The report is being made; `progress` from 0 to 1 when the server says how far it is. */
  { state: "running"; progress: number | null } | { state: "ready"; items: DuplicateGroup[]; total: number };

function fraction(body: Record<string, unknown>): number | null {
  const { progress, done, total } = body;
  if (typeof progress === "number" && Number.isFinite(progress) && progress >= 0) {
    return Math.min(1, progress > 1 ? progress / 100 : progress);
  }
  if (typeof done === "number" && typeof total === "number" && total > 0) {
    return Math.min(1, Math.max(0, done / total));
  }
  return null;
}

function similarQuestion(value: unknown): SimilarQuestion | null {
  if (typeof value !== "object" || value === null) return null;
  const { id, similarity, title } = value as Record<string, unknown>;
  if (typeof id !== "string") return null;
  return {
    id,
    similarity: typeof similarity === "number" ? similarity : 0,
    title: typeof title === "string" ? title : "",
  };
}

/** The answer of the duplicate-groups report by its status: 202 is progress, anything else the page. */
export function readDuplicateGroupsAnswer(status: number, body: unknown): DuplicateGroupsAnswer {
  const record = typeof body === "object" && body !== null ? (body as Record<string, unknown>) : {};
  if (status === 202) return { state: "running", progress: fraction(record) };
  const items = Array.isArray(record.items) ? record.items : [];
  const groups = items.flatMap((group): DuplicateGroup[] => {
    const members = (group as { questions?: unknown } | null)?.questions;
    if (!Array.isArray(members)) return [];
    const questions = members.flatMap((member) => {
      const question = similarQuestion(member);
      return question === null ? [] : [question];
    });
    return questions.length > 1 ? [{ questions }] : [];
  });
  const total = typeof record.total === "number" ? record.total : groups.length;
  return { state: "ready", items: groups, total };
}
