// Sends the editor's body: an update for a stored question, else a create whose answer must name the
// new question's id.
import type { QApi } from "@/lib/qapi/types";
import type { QuestionWriteInput } from "@/lib/records";
import type { EditorQuestionWrite } from "./write-body";

export const CREATE_ANSWER_INVALID = "创建题目响应格式不正确";

function createdId(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const id = (answer as { id?: unknown }).id;
  return typeof id === "string" ? id : null;
}

/** Resolves with the saved question's id; rejects with the server's failure or CREATE_ANSWER_INVALID. */
export async function sendQuestion(
  qApi: QApi,
  body: EditorQuestionWrite,
  storedId?: string,
): Promise<string> {
  // A part's explanation travels as `content`, which the server reads in place of `analysis`.
  const write = structuredClone(body) as QuestionWriteInput;
  if (storedId !== undefined) {
    await qApi.updateQuestion({ ...write, id: storedId });
    return storedId;
  }
  const id = createdId(await qApi.createQuestion(write));
  if (id === null) throw new Error(CREATE_ANSWER_INVALID);
  return id;
}
