// Usage and cost over the stored conversations: totals, the last 30 days, per model, the most
// expensive conversations, and web searches with their estimate in yuan.
import type { UsageSummary } from "@varnel/protocol";
import { SEARCH_PRICE_PER_THOUSAND_CNY } from "../tools/web-search";
import type { ConversationRecord } from "./conversations";
import { assistantMessages } from "./history";

const DAY_MS = 86_400_000;

const dayKey = (time: number): string => {
  const date = new Date(time);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
};

export function usageSummary(records: ConversationRecord[], now = Date.now()): UsageSummary {
  const totals: UsageSummary["totals"] = {
    cost: 0,
    requests: 0,
    conversations: 0,
    inputTokens: 0,
    outputTokens: 0,
    cacheReadTokens: 0,
    toolCalls: 0,
    cacheWarmCost: 0,
  };
  const days = new Map<string, UsageSummary["daily"][number]>();
  for (let offset = 29; offset >= 0; offset -= 1) {
    const key = dayKey(now - offset * DAY_MS);
    days.set(key, { date: key.slice(5), cost: 0, requests: 0, tokens: 0 });
  }
  const models = new Map<string, UsageSummary["models"][number]>();
  const conversations: UsageSummary["conversations"] = [];
  let searches = 0;
  for (const record of records) {
    searches += record.webSearches ?? 0;
    const replies = assistantMessages(record.messages).filter(
      (message) => message.usage && message.usage.totalTokens + message.usage.input > 0,
    );
    totals.toolCalls += record.messages.filter(
      (message) => (message as { role?: string }).role === "toolResult",
    ).length;
    if (replies.length === 0) continue;
    const entry = {
      id: record.id,
      title: record.title,
      cost: 0,
      tokens: 0,
      requests: 0,
      updatedAt: record.updatedAt,
    };
    for (const reply of replies) {
      const cost = reply.usage.cost?.total ?? 0;
      const tokens = reply.usage.totalTokens || reply.usage.input + reply.usage.output;
      totals.cost += cost;
      totals.requests += 1;
      totals.inputTokens += reply.usage.input;
      totals.outputTokens += reply.usage.output;
      totals.cacheReadTokens += reply.usage.cacheRead;
      entry.cost += cost;
      entry.tokens += tokens;
      entry.requests += 1;
      const day = days.get(dayKey(reply.timestamp));
      if (day) {
        day.cost += cost;
        day.requests += 1;
        day.tokens += tokens;
      }
      const modelKey = `${reply.provider}/${reply.model}`;
      const model = models.get(modelKey) ?? {
        provider: reply.provider,
        model: reply.model,
        cost: 0,
        tokens: 0,
        requests: 0,
      };
      model.cost += cost;
      model.tokens += tokens;
      model.requests += 1;
      models.set(modelKey, model);
    }
    totals.conversations += 1;
    conversations.push(entry);
  }
  return {
    totals,
    search: {
      requests: searches,
      estimatedCostCny: (searches * SEARCH_PRICE_PER_THOUSAND_CNY) / 1000,
      pricePerThousandCny: SEARCH_PRICE_PER_THOUSAND_CNY,
    },
    daily: [...days.values()],
    models: [...models.values()].sort((a, b) => b.cost - a.cost || b.tokens - a.tokens),
    conversations: conversations.sort((a, b) => b.cost - a.cost || b.tokens - a.tokens).slice(0, 10),
  };
}
