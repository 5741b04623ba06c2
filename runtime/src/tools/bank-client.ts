// Read-only requests to the question-bank server with the signed-in user's token, and the
// plain-text form of its rich-content documents.
import type { Knowledge } from "./types";

const BLOCK_TYPES = new Set([
  "doc",
  "paragraph",
  "heading",
  "listItem",
  "bulletList",
  "orderedList",
  "blockquote",
  "codeBlock",
]);

type Node = { type?: unknown; text?: unknown; content?: unknown };

/** The single-line text of a content document (formulas and images give nothing). */
export function contentToPlainText(value: unknown): string {
  if (value === null || value === undefined || value === "") return "";
  if (typeof value === "string") return value;
  if (typeof value !== "object") return "";
  const node = value as Node;
  let text = typeof node.text === "string" ? node.text : "";
  if (node.type === "hardBreak") text = " ";
  if (Array.isArray(node.content)) {
    const separator = typeof node.type === "string" && BLOCK_TYPES.has(node.type) ? " " : "";
    text += node.content.map(contentToPlainText).join(separator);
  }
  return text.trim().replace(/\s+/g, " ");
}

export function validKnowledge(value: Record<string, unknown> | undefined): Knowledge | undefined {
  if (!value) return undefined;
  const { baseUrl, token } = value;
  if (typeof baseUrl !== "string" || typeof token !== "string" || token.trim() === "") return undefined;
  let url: URL;
  try {
    url = new URL(baseUrl);
  } catch {
    return undefined;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return undefined;
  return { baseUrl: baseUrl.replace(/\/+$/, ""), token };
}

export async function bankRequest<T>(
  knowledge: Knowledge | undefined,
  method: "GET" | "POST",
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<T> {
  if (!knowledge) throw new Error("这次对话没有连接题库服务器（需要先登录）。");
  const timeout = AbortSignal.timeout(20_000);
  const response = await fetch(`${knowledge.baseUrl}${path}`, {
    method,
    headers: {
      accept: "application/json",
      authorization: `Bearer ${knowledge.token}`,
      ...(body === undefined ? {} : { "content-type": "application/json" }),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: signal ? AbortSignal.any([signal, timeout]) : timeout,
  });
  const text = await response.text();
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  if (!response.ok) {
    const message = (parsed as { error?: unknown } | null)?.error;
    throw new Error(
      `题库服务器返回错误（HTTP ${response.status}）：${typeof message === "string" && message ? message : "请求失败"}`,
    );
  }
  return parsed as T;
}

export const segment = (id: string): string => encodeURIComponent(id);
