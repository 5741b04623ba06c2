// The editor's question as the similarity search reads it, and the check before a save: matches at or
// above the line that counts as the same question, the edited question itself left out.

import type { SimilarQuestion, SimilarRequest } from "@/lib/qapi/similarity";
import type { QApi } from "@/lib/qapi/types";
import { HIGH_SIMILARITY, hasStemText, othersThan, similarityBody } from "@/lib/similarity/similarity-marks";
import type { EditorQuestionWrite } from "../editor/write-body";

/** The search body of what the editor holds, or null while its stem has no text to compare. */
export function editorSimilarityBody(body: EditorQuestionWrite): SimilarRequest | null {
  if (!hasStemText(body.title)) return null;
  return similarityBody({
    type: body.type,
    title: body.title,
    answer: body.answer,
    analysis: body.analysis,
    options: body.options ?? [],
    // A part's explanation travels as `content` in the editor's body.
    ...(body.subQuestions
      ? {
          subQuestions: body.subQuestions.map((sub) => ({
            type: sub.type,
            title: sub.title,
            answer: sub.answer,
            analysis: sub.content,
            options: sub.options ?? [],
          })),
        }
      : {}),
  });
}

/**
 * The bank's questions that count as the same as the one about to be saved. A failed search answers
 * none: the check must never stand in the way of a save.
 */
export async function nearCopiesBeforeSave(
  qApi: Pick<QApi, "findSimilarQuestions">,
  body: EditorQuestionWrite,
  ownId: string | undefined,
): Promise<SimilarQuestion[]> {
  const request = editorSimilarityBody(body);
  if (request === null) return [];
  try {
    const answer = await qApi.findSimilarQuestions({ ...request, threshold: HIGH_SIMILARITY, limit: 5 });
    return othersThan(answer.items, ownId).filter((item) => item.similarity >= HIGH_SIMILARITY);
  } catch {
    return [];
  }
}
