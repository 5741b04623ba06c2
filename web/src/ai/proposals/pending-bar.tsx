// The bar between the transcript and the composer listing the proposals still waiting for the user.
// The chat view owns apply and dismiss; the bar forwards presses with the ids of a row.
import type { TranscriptItem } from "@/ai/chat/transcript";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { Tooltip } from "@/components/ui/tooltip";
import { categoryFirst } from "./order-rule";
import { PENDING_LABELS, pendingRows } from "./pending-rows";

export type PendingProposalsBarProps = {
  transcript: readonly TranscriptItem[];
  busyIds: ReadonlySet<string>;
  batch: { done: number; total: number } | null;
  onApply: (ids: string[]) => void;
  onDismiss: (ids: string[]) => void;
  onShow: (id: string) => void;
};

export function PendingProposalsBar(props: PendingProposalsBarProps) {
  const rows = pendingRows(props.transcript);
  if (rows.length === 0) return null;
  const blocked = categoryFirst(props.transcript);
  const count = rows.reduce((sum, row) => sum + row.ids.length, 0);
  const groups = new Set(rows.map((row) => row.kind)).size;
  return (
    <section
      aria-label="待确认提议"
      className="max-h-[38vh] space-y-1 overflow-y-auto border-t border-border p-2 text-sm"
    >
      {blocked ? <p className="text-destructive">先应用分类提议，再保存题目。</p> : null}
      <p className="font-medium">
        待你确认 {count} 项 · {groups} 类
        {props.batch ? ` · 应用中 ${props.batch.done}/${props.batch.total}…` : ""}
      </p>
      {rows.map((row) => {
        const waits = blocked && row.kind !== "category";
        const busy = props.batch !== null || row.ids.some((id) => props.busyIds.has(id));
        const label = waits
          ? "先应用分类"
          : busy
            ? "应用中…"
            : row.ids.length > 1
              ? `应用全部（${row.ids.length}）`
              : "应用";
        const apply = (
          <Button size="sm" disabled={waits || busy} onClick={() => props.onApply(row.ids)}>
            {label}
          </Button>
        );
        return (
          <div key={row.key} className="flex flex-wrap items-center gap-2">
            <span className="text-muted-foreground">{PENDING_LABELS[row.kind]}</span>
            <span className="min-w-0 flex-1 truncate">{row.title}</span>
            {row.failed > 0 ? <span className="text-destructive">{row.failed} 条失败，可重试</span> : null}
            {waits ? (
              <Tooltip content="请先应用分类提议，再应用其他提议">
                <span>{apply}</span>
              </Tooltip>
            ) : (
              apply
            )}
            {row.ids.length > 1 ? (
              <ConfirmPopover
                title={`忽略这 ${row.ids.length} 条${PENDING_LABELS[row.kind]}提议？`}
                description="忽略后不会写入题库，卡片会保留为「已忽略」。之后需要重新让模型提议才能恢复。"
                confirmText="确认忽略"
                onConfirm={() => props.onDismiss(row.ids)}
              >
                <Button size="sm" variant="outline" disabled={busy}>
                  全部忽略
                </Button>
              </ConfirmPopover>
            ) : null}
            <Button size="sm" variant="ghost" onClick={() => row.ids[0] && props.onShow(row.ids[0])}>
              查看
            </Button>
          </div>
        );
      })}
    </section>
  );
}
