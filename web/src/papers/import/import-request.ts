// The preview as the one request the server turns into a paper, its sections and new questions.
import type { ImportPaperRequest, ImportQuestion } from "@/lib/records";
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

/** Difficulty, category, tags and status are left to the server's defaults; a read score goes with its question. */
export function importPaperRequest(preview: PaperPreview): ImportPaperRequest {
  return {
    title: preview.title,
    sections: preview.sections.map((section) => ({
      title: section.title,
      questions: section.questions.map((question) => ({
        ...importQuestion(question),
        ...(question.score !== null ? { score: question.score } : {}),
      })),
    })),
  };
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
