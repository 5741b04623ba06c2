// One paper of the list: status, date, title, its edit and delete buttons, description and figures.
import { Link } from "@tanstack/react-router";
import { ArrowRight, Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import type { Paper } from "@/lib/records";
import { PaperDeleteDialog } from "./paper-delete-dialog";
import { cardDate, shownNumber } from "./paper-filters";
import { PaperStatusBadge } from "./paper-status-badge";

export type PaperCardProps = { paper: Paper; onEdit: (paper: Paper) => void };

export function PaperCard({ paper, onEdit }: PaperCardProps) {
  const [deleting, setDeleting] = useState(false);
  return (
    <li className="flex flex-col gap-3 rounded-lg border border-border bg-background p-4">
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <PaperStatusBadge status={paper.status} />
        <span>更新于 {cardDate(paper.updatedAt)}</span>
      </div>
      <div className="flex items-start justify-between gap-2">
        <h2 className="line-clamp-2 text-base font-semibold break-words">{paper.title}</h2>
        <div className="flex shrink-0 gap-1">
          <Tooltip content="编辑基础信息">
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={`编辑「${paper.title}」的基础信息`}
              onClick={() => onEdit(paper)}
            >
              <Pencil aria-hidden />
            </Button>
          </Tooltip>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={`删除「${paper.title}」`}
            onClick={() => setDeleting(true)}
          >
            <Trash2 aria-hidden />
          </Button>
        </div>
      </div>
      <p className="line-clamp-2 text-sm text-muted-foreground">{paper.description || "暂无描述"}</p>
      <dl className="grid grid-cols-2 gap-2">
        <div className="rounded-md bg-muted px-3 py-2">
          <dt className="text-xs text-muted-foreground">时长</dt>
          <dd className="text-sm font-medium">{shownNumber(paper.timeLimit)} 分钟</dd>
        </div>
        <div className="rounded-md bg-muted px-3 py-2">
          <dt className="text-xs text-muted-foreground">总分</dt>
          <dd className="text-sm font-medium">{shownNumber(paper.totalScore)} 分</dd>
        </div>
      </dl>
      <div className="mt-auto border-t border-border pt-3">
        <Button asChild variant="link" size="sm" className="px-0">
          <Link to="/q/papers/$id" params={{ id: paper.id }}>
            查看试卷
            <ArrowRight aria-hidden />
          </Link>
        </Button>
      </div>
      <PaperDeleteDialog paper={paper} open={deleting} onOpenChange={setDeleting} />
    </li>
  );
}
