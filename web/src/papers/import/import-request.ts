// The preview as the one request the server turns into a paper, its sections and new questions.
import type { ImportPaperRequest, ImportQuestion, PaperDetail } from "@/lib/records";
import { blankDocument } from "@/lib/records/content";
import type { StructuredQuestion } from "@/lib/structured-text";
import type { PaperPreview } from "./paper-grammar";

function importQuestion(question: StructuredQuestion): ImportQuestion {
  return {
    type: question.type,
    title: question.title ?? blankDocument(),
    answer: question.answer,
    analysis: question.analysis,
    options: (question.options ?? []).map((option) => ({
      label: option.label,
      value: option.value,
      isAnswer: option.isAnswer,
    })),
    ...(question.type === "composite"
      ? { subQuestions: (question.subQuestions ?? []).map(importQuestion) }
      : {}),
  };
}

/** Difficulty, category, tags and status are left to the server's defaults. */
export function importPaperRequest(preview: PaperPreview): ImportPaperRequest {
  return {
    title: preview.title,
    sections: preview.sections.map((section) => ({
      title: section.title,
      questions: section.questions.map(importQuestion),
    })),
  };
}

export type ScoreUpdate = { id: string; score: number };

/**
 * The scores the preview gives, as updates of the new paper's items: the server creates the items
 * in the request's order, so the n-th item of a section is the n-th question of its preview section.
 */
export function itemScoreUpdates(preview: PaperPreview, paper: Pick<PaperDetail, "sections">): ScoreUpdate[] {
  return preview.sections.flatMap((section, s) =>
    section.questions.flatMap((question, i) => {
      const item = paper.sections[s]?.items[i];
      return item !== undefined && question.score !== null && item.score !== question.score
        ? [{ id: item.id, score: question.score }]
        : [];
    }),
  );
}

/** The new paper's id when the answer holds one as text. */
export function importedPaperId(answer: unknown): string | null {
  const id =
    typeof answer === "object" && answer !== null ? (answer as { paperId?: unknown }).paperId : undefined;
  return typeof id === "string" ? id : null;
}

/** Whether a request still carries a picture pasted as a data URL (not yet moved to the server). */
export function holdsUnsavedPicture(value: unknown): boolean {
  if (Array.isArray(value)) return value.some(holdsUnsavedPicture);
  if (typeof value !== "object" || value === null) return false;
  const node = value as { type?: unknown; attrs?: { src?: unknown } };
  if (node.type === "image" && typeof node.attrs?.src === "string" && node.attrs.src.startsWith("data:"))
    return true;
  return Object.values(value).some(holdsUnsavedPicture);
}
