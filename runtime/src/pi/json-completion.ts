// One model call that answers a JSON object: a system prompt and one user message in, the
// parsed object out. The review and the skills both ask the model this way; each checks the
// object's shape itself.
import type { AnyModel, AssistantMessage, Engine } from "./types";

/** Why a JSON completion gave no object: cancelled or timed out, the call failed, or no JSON. */
export class CompletionError extends Error {
  constructor(
    readonly reason: "aborted" | "failed" | "unreadable",
    message: string,
  ) {
    super(message);
    this.name = "CompletionError";
  }
}

export type JsonCompletion = {
  engine: Engine;
  model: AnyModel;
  apiKey: string | undefined;
  systemPrompt: string;
  user: string;
  maxTokens: number;
  signal: AbortSignal;
};

/** A JSON object out of a model's reply: bare, inside a ``` fence, or surrounded by prose. */
export function parseJsonReply(text: string): unknown {
  const fenced = text.match(/```(?:json)?\s*([\s\S]*?)```/);
  const candidates = [text.trim(), fenced?.[1]?.trim() ?? ""];
  const first = text.indexOf("{");
  const last = text.lastIndexOf("}");
  if (first >= 0 && last > first) candidates.push(text.slice(first, last + 1));
  for (const candidate of candidates) {
    if (!candidate) continue;
    try {
      return JSON.parse(candidate);
    } catch {
      // try the next form
    }
  }
  throw new CompletionError("unreadable", "模型没有返回可解析的 JSON");
}

const replyText = (message: AssistantMessage): string =>
  message.content.map((part) => (part.type === "text" ? part.text : "")).join("");

/** Asks once and answers the parsed object; every failure is a `CompletionError`. */
export async function completeJson(request: JsonCompletion): Promise<unknown> {
  const { engine, model, apiKey, signal } = request;
  let reply: AssistantMessage;
  try {
    reply = await engine.ai.completeSimple(
      model,
      {
        systemPrompt: request.systemPrompt,
        messages: [{ role: "user", content: request.user, timestamp: Date.now() }],
      },
      { apiKey, signal, maxTokens: request.maxTokens },
    );
  } catch (error) {
    if (signal.aborted) throw new CompletionError("aborted", "模型调用已取消");
    throw new CompletionError("failed", (error as Error).message || "模型调用失败");
  }
  if (reply.stopReason === "aborted") throw new CompletionError("aborted", "模型调用已取消");
  if (reply.stopReason === "error") throw new CompletionError("failed", reply.errorMessage || "模型调用失败");
  return parseJsonReply(replyText(reply));
}
