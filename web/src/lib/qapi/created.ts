// Create answers carry the new record's id; an answer without one is an error to the caller.

export const CREATE_QUESTION_BAD_ANSWER = "创建题目响应格式不正确";
export const CREATE_PAPER_BAD_ANSWER = "创建试卷响应格式不正确";

export function createdId(answer: unknown, message: string): string {
  const id = typeof answer === "object" && answer !== null ? (answer as { id?: unknown }).id : undefined;
  if (typeof id !== "string") throw new Error(message);
  return id;
}
