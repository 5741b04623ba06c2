// New questions the model proposed as one batch, shown once in the chat with their own bulk actions.
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { Tooltip } from "@/components/ui/tooltip";
import { useProposalChat } from "../transcript/chat-context";
import type { ProposalItem, TranscriptItem } from "../transcript/transcript";
import { isOpen } from "./proposal-kinds";

type Loose = Record<string, unknown>;
const field = (value: unknown, key: string): unknown =>
  typeof value === "object" && value !== null ? (value as Loose)[key] : undefined;

/** The new-question items of the transcript sharing this item's batch id, in transcript order. */
export function batchItems(transcript: readonly TranscriptItem[], item: ProposalItem): ProposalItem[] {
  const batchId = field(item.proposal, "batchId");
  if (item.kind !== "question-proposal" || typeof batchId !== "string") return [];
  return transcript.filter(
    (other): other is ProposalItem =>
      other.kind === "question-proposal" && field((other as ProposalItem).proposal, "batchId") === batchId,
  );
}

export function ChatQuestionBatch({ items, children }: { items: ProposalItem[]; children: ReactNode }) {
  const chat = useProposalChat();
  const open = items.filter((item) => isOpen(item.state)).map((item) => item.id);
  const first = items[0]?.proposal;
  const reason = field(first, "reason");
  const source = field(field(first, "source"), "conversationId");
  const running = chat?.batchRunning === true;
  return (
    <article aria-label="题目批次" className="space-y-2 rounded-md border border-primary bg-card p-3">
      <header className="flex flex-wrap items-center gap-2">
        <Badge variant="secondary">题目批次</Badge>
        <span className="text-sm">共 {items.length} 道</span>
        <Badge variant="outline">{open.length > 0 ? `${open.length} 条待确认` : "已处理"}</Badge>
        {typeof source === "string" ? (
          <Tooltip content="回到来源会话">
            <Link
              to="/q/chat/$conversationId"
              params={{ conversationId: source }}
              className="text-sm text-primary underline-offset-4 hover:underline"
            >
              来源会话
            </Link>
          </Tooltip>
        ) : null}
        {open.length > 0 && chat?.applyMany && chat.dismissMany ? (
          <span className="ml-auto flex gap-2">
            <Button size="sm" disabled={running} onClick={() => chat.applyMany?.(open)}>
              全部应用
            </Button>
            <ConfirmPopover
              title={`忽略这 ${open.length} 条题目提议？`}
              description="忽略后不会写入题库，卡片会保留为「已忽略」。之后需要重新让模型提议才能恢复。"
              confirmText="确认忽略"
              onConfirm={() => chat.dismissMany?.(open)}
            >
              <Button size="sm" variant="outline" disabled={running}>
                全部忽略
              </Button>
            </ConfirmPopover>
          </span>
        ) : null}
      </header>
      {typeof reason === "string" && reason !== "" ? (
        <p className="text-sm text-muted-foreground">理由：{reason}</p>
      ) : null}
      <details>
        <summary className="cursor-pointer text-sm">查看 {items.length} 道题（可抽查后逐题处理）</summary>
        <div className="mt-2 space-y-3">{children}</div>
      </details>
    </article>
  );
}
