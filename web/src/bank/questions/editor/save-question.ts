// Sends the editor's body: an update for a stored question, made from the revision the editor read,
// else a create whose answer must name the new question's id.
import { conflictCurrent } from "@/lib/qapi/error";
import type { QApi } from "@/lib/qapi/types";
import type { Question, QuestionWriteInput } from "@/lib/records";
import type { EditorQuestionWrite } from "./write-body";

export const CREATE_ANSWER_INVALID = "创建题目响应格式不正确";

function createdId(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const id = (answer as { id?: unknown }).id;
  return typeof id === "string" ? id : null;
}

/** The stored question an update replaces: its id and the revision the editor loaded, when known. */
export type StoredQuestion = { id: string; revision?: number | undefined };

export type SaveOutcome =
  | { kind: "saved"; id: string }
  /** Someone saved the question after it was read: nothing was written; `current` is theirs. */
  | { kind: "conflict"; message: string; current: Question };

/**
 * Resolves with the saved question's id, or with the conflict when the question moved past the
 * revision it was read at; rejects with any other failure of the server or CREATE_ANSWER_INVALID.
 */
export async function sendQuestion(
  qApi: QApi,
  body: EditorQuestionWrite,
  stored?: StoredQuestion,
): Promise<SaveOutcome> {
  // A part's explanation travels as `content`, which the server reads in place of `analysis`.
  const write = structuredClone(body) as QuestionWriteInput;
  if (stored !== undefined) {
    const update =
      stored.revision === undefined
        ? { ...write, id: stored.id }
        : { ...write, id: stored.id, baseRevision: stored.revision };
    try {
      await qApi.updateQuestion(update);
    } catch (error) {
      const current = conflictCurrent<Question>(error);
      if (current === undefined) throw error;
      return { kind: "conflict", message: (error as Error).message, current };
    }
    return { kind: "saved", id: stored.id };
  }
  const id = createdId(await qApi.createQuestion(write));
  if (id === null) throw new Error(CREATE_ANSWER_INVALID);
  return { kind: "saved", id };
}
