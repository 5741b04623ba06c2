// New questions of one batch in the inbox: counts, apply or dismiss them all, and each one below.
import type { ReactNode } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { isOpen } from "../proposals/proposal-kinds";
import type { StoredProposal } from "../proposals/proposal-store";

export function BatchCard({
  records,
  running,
  onApplyAll,
  onDismissAll,
  children,
}: {
  records: StoredProposal[];
  running: boolean;
  onApplyAll: () => void;
  onDismissAll: () => void;
  children: ReactNode;
}) {
  const open = records.filter((record) => isOpen(record.state)).length;
  const reason = typeof records[0]?.payload.reason === "string" ? records[0].payload.reason : "";
  return (
    <li className="space-y-2 rounded-md border border-primary p-3">
      <header className="flex flex-wrap items-center gap-2">
        <Badge variant="secondary">题目批次</Badge>
        <span className="text-sm">共 {records.length} 道</span>
        <Badge variant="outline">{open > 0 ? `${open} 条待确认` : "已处理"}</Badge>
        {open > 0 ? (
          <span className="ml-auto flex gap-2">
            <Button size="sm" disabled={running} onClick={onApplyAll}>
              全部应用
            </Button>
            <ConfirmPopover
              title={`忽略这 ${open} 条题目提议？`}
              description="忽略后不会写入题库，卡片会保留为「已忽略」。之后需要重新让模型提议才能恢复。"
              confirmText="确认忽略"
              onConfirm={onDismissAll}
            >
              <Button size="sm" variant="outline" disabled={running}>
                全部忽略
              </Button>
            </ConfirmPopover>
          </span>
        ) : null}
      </header>
      {reason ? <p className="text-sm text-muted-foreground">理由：{reason}</p> : null}
      <details>
        <summary className="cursor-pointer text-sm">查看 {records.length} 道题（可抽查后逐题处理）</summary>
        <ul className="mt-2 space-y-3">{children}</ul>
      </details>
    </li>
  );
}
