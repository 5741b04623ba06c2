// Read-only requests to the question-bank server with the signed-in user's token.
import type { KnowledgeAccess } from "@varnel/protocol";

export function validKnowledge(value: Record<string, unknown> | undefined): KnowledgeAccess | undefined {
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
  knowledge: KnowledgeAccess | undefined,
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
