// The preview's questions against the bank: each question's search body, the key of its choice to be
// skipped, and the preview without the skipped ones, which is what gets imported.
import type { SimilarRequest } from "@/lib/qapi/similarity";
import { blankDocument } from "@/lib/records/content";
import { hasStemText, similarityBody } from "@/lib/similarity/similarity-marks";
import { importPaperRequest } from "./import-request";
import type { PaperPreview } from "./paper-grammar";

/** A question's place in the preview: "section.question", both counted from 0. */
export function questionKey(section: number, question: number): string {
  return `${section}.${question}`;
}

export type PreviewEntry = { key: string; body: SimilarRequest | null };

/** Every question of the preview in order, with what the bank is searched with (none for a blank stem). */
export function previewEntries(preview: PaperPreview): PreviewEntry[] {
  return importPaperRequest(preview).sections.flatMap((section, s) =>
    section.questions.map((question, q) => ({
      key: questionKey(s, q),
      body: hasStemText(question.title)
        ? similarityBody({
            type: question.type,
            title: question.title,
            answer: question.answer,
            analysis: question.analysis,
            options: (question.options ?? []).map((option) => ({
              label: option.label,
              value: option.value ?? blankDocument(),
              isAnswer: option.isAnswer === true,
            })),
          })
        : null,
    })),
  );
}

/** The preview without the questions the user skips; a section left with none is dropped. */
export function withoutSkipped(preview: PaperPreview, skipped: (key: string) => boolean): PaperPreview {
  return {
    ...preview,
    sections: preview.sections.flatMap((section, s) => {
      const questions = section.questions.filter((_question, q) => !skipped(questionKey(s, q)));
      return questions.length === 0 && section.questions.length > 0 ? [] : [{ ...section, questions }];
    }),
  };
}
