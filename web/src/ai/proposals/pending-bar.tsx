// The bar between the transcript and the composer listing the proposals still waiting for the user
// and the skill runs with drafts to save. The chat view owns apply, dismiss and save; the bar forwards
// presses with the ids of a row.

import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { Tooltip } from "@/components/ui/tooltip";
import { draftSaveRows } from "../drafts/draft-record";
import { categoryFirst } from "../transcript/order-rule";
import type { TranscriptItem } from "../transcript/transcript";
import { PENDING_LABELS, pendingRows } from "./pending-rows";

export type PendingProposalsBarProps = {
  transcript: readonly TranscriptItem[];
  busyIds: ReadonlySet<string>;
  batch: { done: number; total: number } | null;
  onApply: (ids: string[]) => void;
  onDismiss: (ids: string[]) => void;
  onShow: (id: string) => void;
  /** Saves a run's selected drafts, and shows its card. */
  onSaveDrafts: (runId: string) => void;
  onShowRun: (runId: string) => void;
};

export function PendingProposalsBar(props: PendingProposalsBarProps) {
  const rows = pendingRows(props.transcript);
  const runs = draftSaveRows(props.transcript);
  if (rows.length === 0 && runs.length === 0) return null;
  const blocked = categoryFirst(props.transcript);
  const count = rows.reduce((sum, row) => sum + row.ids.length, 0);
  const groups = new Set(rows.map((row) => row.kind)).size;
  return (
    <section
      aria-label="待确认提议"
      className="max-h-[38vh] space-y-1 overflow-y-auto border-t border-border p-2 text-sm"
    >
      {blocked ? <p className="text-destructive">先应用分类提议，再保存题目。</p> : null}
      {runs.length > 0 ? (
        <ul aria-label="待保存的候选题" className="space-y-1">
          {runs.map((run) => {
            const save = (
              <Button
                size="sm"
                disabled={blocked || run.saving}
                onClick={() => props.onSaveDrafts(run.runId)}
              >
                {blocked ? "先应用分类" : run.saving ? "保存中…" : `保存所选（${run.count}）`}
              </Button>
            );
            return (
              <li key={run.runId} className="flex flex-wrap items-center gap-2">
                <span className="text-muted-foreground">待保存 {run.count} 题</span>
                <span className="min-w-0 flex-1 truncate">{run.name}</span>
                {run.noCategory ? <span className="text-amber-800 dark:text-amber-300">未选分类</span> : null}
                {run.failed > 0 ? <span className="text-destructive">{run.failed} 题失败</span> : null}
                {blocked ? (
                  <Tooltip content="请先应用分类提议，再保存题目">
                    <span>{save}</span>
                  </Tooltip>
                ) : (
                  save
                )}
                <Button size="sm" variant="ghost" onClick={() => props.onShowRun(run.runId)}>
                  查看
                </Button>
              </li>
            );
          })}
        </ul>
      ) : null}
      {rows.length > 0 ? (
        <p className="font-medium">
          待你确认 {count} 项 · {groups} 类
          {props.batch ? ` · 应用中 ${props.batch.done}/${props.batch.total}…` : ""}
        </p>
      ) : null}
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
