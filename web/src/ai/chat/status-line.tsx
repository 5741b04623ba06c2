// The composer's status line: the conversation's cost so far, tokens, context use, tool calls, model.
import { Tooltip } from "@/components/ui/tooltip";
import type { ConversationStats } from "@/lib/ai";
import { useCostDisplay } from "../settings/cost-display-store";
import { formatExactMoney, formatMoney } from "../settings/cost-format";
import { shortTokens } from "../transcript/transcript";

export function StatusLine({ stats, model }: { stats: ConversationStats | null; model: string | null }) {
  const costDisplay = useCostDisplay();
  return (
    <span className="flex items-center gap-1">
      {stats && stats.cost > 0 && (
        <Tooltip content={`本对话累计：${formatExactMoney(stats.cost)}`}>
          <button type="button" className="cursor-default">
            累计 {formatMoney(stats.cost, costDisplay)} ·
          </button>
        </Tooltip>
      )}
      {stats && (
        <span>
          {shortTokens(stats.tokens.total)} tokens
          {stats.contextPercent !== null && ` · 上下文 ${Math.round(stats.contextPercent)}%`}
          {stats.toolCalls > 0 && <span className="hidden md:inline"> · {stats.toolCalls} 次调用</span>}
          {" · "}
        </span>
      )}
      <span>{model ?? "未检测到模型"}</span>
    </span>
  );
}
