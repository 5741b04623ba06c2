// Below a chat turn's cards: one bar per kind with several proposals still waiting.

import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import type { TranscriptItem } from "../transcript/transcript";
import { BULK_LABELS, bulkBars } from "./pending-rows";

export function TurnBulkBars({
  turnItems,
  running,
  onApply,
  onDismiss,
}: {
  turnItems: readonly TranscriptItem[];
  /** Any apply or batch running in the chat. */
  running: boolean;
  onApply: (ids: string[]) => void;
  onDismiss: (ids: string[]) => void;
}) {
  return bulkBars(turnItems).map((bar) => (
    <div
      key={bar.kind}
      className="flex flex-wrap items-center gap-2 rounded-md border border-border p-2 text-sm"
    >
      <span className="flex-1">
        本轮 {BULK_LABELS[bar.kind]} 共 {bar.ids.length} 条待确认
      </span>
      <Button size="sm" disabled={running} onClick={() => onApply(bar.ids)}>
        全部应用
      </Button>
      <ConfirmPopover
        title={`忽略这 ${bar.ids.length} 条${BULK_LABELS[bar.kind]}提议？`}
        description="忽略后不会写入题库，卡片会保留为「已忽略」。之后需要重新让模型提议才能恢复。"
        confirmText="确认忽略"
        onConfirm={() => onDismiss(bar.ids)}
      >
        <Button size="sm" variant="outline" disabled={running}>
          全部忽略
        </Button>
      </ConfirmPopover>
    </div>
  ));
}
