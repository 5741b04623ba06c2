// The paper view at "/q/papers/$id": header, summary and the sections, read-only or in edit mode.
import { Link } from "@tanstack/react-router";
import { ArrowLeft, Check, Info, Pencil, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { errorText } from "@/lib/qapi/action";
import { usePaper } from "@/lib/qapi/hooks";
import { PaperSections } from "../edit/paper-sections";
import { ExportButtons } from "../export/export-buttons";
import { PaperInfoDialog } from "../list/paper-info-dialog";
import { PaperSummaryCard } from "./paper-summary-card";
import { PaperTabs } from "./paper-tabs";
import { PaperStatusSwitch } from "./status-switch";

export type PaperViewPageProps = {
  paperId: string;
  /** Hands the frame the page title: the paper's title, or null to clear it. */
  onTitleChange?: (title: string | null) => void;
};

export function PaperViewPage({ paperId, onTitleChange }: PaperViewPageProps) {
  const paper = usePaper(paperId);
  const [editing, setEditing] = useState(false);
  const [infoOpen, setInfoOpen] = useState(false);
  const title = paper.data?.title ?? null;

  useEffect(() => {
    onTitleChange?.(title?.trim() || null);
  }, [onTitleChange, title]);
  useEffect(() => () => onTitleChange?.(null), [onTitleChange]);

  if (paper.isPending)
    return (
      <div aria-hidden className="flex flex-col gap-4">
        <div className="h-9 w-48 animate-pulse rounded-md bg-muted" />
        <div className="h-56 animate-pulse rounded-lg bg-muted" />
        <div className="h-40 animate-pulse rounded-lg bg-muted" />
      </div>
    );
  if (paper.isError || !paper.data)
    return (
      <div className="flex flex-col items-center gap-3 rounded-lg border border-border p-10 text-sm">
        <p role="alert" className="text-destructive">
          {errorText(paper.error, "试卷不存在或加载失败")}
        </p>
        <div className="flex gap-2">
          <Button variant="outline" onClick={() => void paper.refetch()}>
            重试
          </Button>
          <Button asChild variant="outline">
            <Link to="/q/papers">返回试卷列表</Link>
          </Button>
        </div>
      </div>
    );

  const detail = paper.data;
  return (
    <div className="flex flex-col gap-4 pb-20">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <Button asChild variant="ghost" size="sm">
          <Link to="/q/papers">
            <ArrowLeft aria-hidden />
            返回试卷
          </Link>
        </Button>
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="outline" disabled={paper.isFetching} onClick={() => void paper.refetch()}>
            <RefreshCw aria-hidden className={cn(paper.isFetching && "animate-spin")} />
            刷新
          </Button>
          <ExportButtons paper={detail} />
          <PaperStatusSwitch paper={detail} />
          {editing && (
            <Button variant="outline" onClick={() => setInfoOpen(true)}>
              <Info aria-hidden />
              基础信息
            </Button>
          )}
          <Button onClick={() => setEditing(!editing)}>
            {editing ? <Check aria-hidden /> : <Pencil aria-hidden />}
            {editing ? "完成编辑" : "编辑内容"}
          </Button>
        </div>
      </div>
      <PaperSummaryCard paper={detail} />
      <PaperTabs
        paper={detail}
        editing={editing}
        content={
          <>
            <div className="flex flex-wrap items-baseline gap-3">
              <h2 className="text-lg font-semibold">试卷内容</h2>
              <span className="text-sm text-muted-foreground">
                {editing ? "编辑模式：增删/排序/跨题块移动；Alt+↑↓ 移动，Alt+Shift+↑↓ 换块" : "只读预览"}
              </span>
            </div>
            <PaperSections paper={detail} editing={editing} onStartEditing={() => setEditing(true)} />
          </>
        }
      />
      <PaperInfoDialog open={infoOpen} onOpenChange={setInfoOpen} paper={detail} />
    </div>
  );
}

export default PaperViewPage;
