// Web search through the DeepSeek Search API with the stored DeepSeek key.
import { requestKey } from "../pi/credentials";
import { defineTool, type ToolSpec } from "./types";

export const SEARCH_PRICE_PER_THOUSAND_CNY = 5;

type SearchResult = {
  title?: unknown;
  url?: unknown;
  date?: unknown;
  published_date?: unknown;
  snippet?: unknown;
  summary?: unknown;
};

export const webSearchTool: ToolSpec = defineTool({
  name: "web_search",
  title: "联网搜索",
  description: "用 DeepSeek Search API 搜索实时网页，返回标题、URL、日期和摘要。引用时请给出 URL。",
  source: "web",
  effect: "read",
  schema: (T) =>
    T.Object({
      query: T.String({ description: "搜索词；可用 site:、after: 等操作符" }),
      count: T.Optional(T.Number({ minimum: 1, maximum: 20 })),
    }),
  async execute(context, args, signal) {
    const key = await requestKey(context.engine, "deepseek");
    if (!key) throw new Error("联网搜索需要先在设置里保存 DeepSeek 的 API key。");
    const base = (
      context.engine.registry.getAll().find((model) => model.provider === "deepseek")?.baseUrl ??
      "https://api.deepseek.com"
    )
      .replace(/\/+$/, "")
      .replace(/\/v1$/, "");
    const timeout = AbortSignal.timeout(30_000);
    const response = await fetch(`${base}/v1/tools/search`, {
      method: "POST",
      headers: {
        authorization: `Bearer ${key}`,
        "content-type": "application/json",
        accept: "application/json",
      },
      body: JSON.stringify({ query: args.query, count: Math.floor(args.count ?? 8) }),
      signal: signal ? AbortSignal.any([signal, timeout]) : timeout,
    });
    if (!response.ok) throw new Error(`DeepSeek 搜索失败（HTTP ${response.status}）`);
    const body = (await response.json()) as { results?: SearchResult[]; data?: SearchResult[] };
    const results = body.results ?? body.data ?? [];
    if (results.length > 0) context.countWebSearch();
    if (results.length === 0) return "没有搜索结果。";
    return JSON.stringify(
      results.map((result) => ({
        title: result.title,
        url: result.url,
        date: result.date ?? result.published_date ?? null,
        snippet: result.snippet ?? result.summary ?? "",
      })),
    );
  },
});
