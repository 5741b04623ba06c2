// The paper list at "/q/papers": every paper as a card, filtered on the client by title and status.
import { Link } from "@tanstack/react-router";
import { FileText, Layers, Plus, RefreshCw, Search, Wand2 } from "lucide-react";
import { useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { errorText } from "@/lib/qapi/action";
import { usePapers } from "@/lib/qapi/hooks";
import type { Paper } from "@/lib/records";
import { PaperCard } from "./paper-card";
import { filterPapers, NO_FILTERS, type PaperListFilters, type StatusFilter } from "./paper-filters";
import { PaperInfoDialog } from "./paper-info-dialog";

const PLACEHOLDER_CARDS = [0, 1, 2, 3, 4, 5];
const NO_PAPERS: Paper[] = [];
const STATUS_CHOICES: { value: StatusFilter; label: string }[] = [
  { value: "all", label: "全部状态" },
  { value: "published", label: "已发布" },
  { value: "draft", label: "草稿" },
];

type FormState = { open: false } | { open: true; paper?: Paper };

export function PaperListPage() {
  const papers = usePapers();
  const [filters, setFilters] = useState<PaperListFilters>(NO_FILTERS);
  const [form, setForm] = useState<FormState>({ open: false });
  const all = papers.data ?? NO_PAPERS;
  const shown = useMemo(() => filterPapers(all, filters), [all, filters]);
  const openCreate = () => setForm({ open: true });

  let body: React.ReactNode;
  if (papers.isPending)
    body = (
      <ul aria-hidden className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
        {PLACEHOLDER_CARDS.map((card) => (
          <li key={card} className="h-56 animate-pulse rounded-lg bg-muted" />
        ))}
      </ul>
    );
  else if (papers.isError)
    body = (
      <div className="flex flex-col items-center gap-3 rounded-lg border border-border p-10 text-sm">
        <p role="alert" className="text-destructive">
          {errorText(papers.error, "获取试卷数据失败")}
        </p>
        <Button variant="outline" onClick={() => void papers.refetch()}>
          重试
        </Button>
      </div>
    );
  else if (all.length === 0)
    body = (
      <EmptyPanel title="还没有试卷" text="新建一份空白试卷，或把一段试卷文本快速解析成结构化试卷。">
        <Button onClick={openCreate}>
          <Plus aria-hidden />
          新建试卷
        </Button>
        <Button asChild variant="outline">
          <Link to="/q/papers/fast">
            <Wand2 aria-hidden />
            快速解析文本
          </Link>
        </Button>
      </EmptyPanel>
    );
  else if (shown.length === 0)
    body = (
      <EmptyPanel title="没有匹配的试卷" text="换个关键词，或把状态筛选恢复为「全部状态」。">
        <Button variant="outline" onClick={() => setFilters(NO_FILTERS)}>
          清除筛选
        </Button>
      </EmptyPanel>
    );
  else
    body = (
      <ul aria-label="试卷列表" className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
        {shown.map((paper) => (
          <PaperCard key={paper.id} paper={paper} onEdit={(p) => setForm({ open: true, paper: p })} />
        ))}
      </ul>
    );

  return (
    <div className="flex flex-col gap-4 pb-20">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">试卷</h1>
          <p className="text-sm text-muted-foreground">
            管理正式考试和练习卷；打开一份试卷可以调整题块、题目与分值。
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="outline" disabled={papers.isFetching} onClick={() => void papers.refetch()}>
            <RefreshCw aria-hidden className={cn(papers.isFetching && "animate-spin")} />
            刷新
          </Button>
          <Button asChild variant="outline">
            <Link to="/q/papers/assemble">
              <Layers aria-hidden />
              组卷
            </Link>
          </Button>
          <Button asChild variant="outline">
            <Link to="/q/papers/fast">
              <Wand2 aria-hidden />
              快速解析
            </Link>
          </Button>
          <Button onClick={openCreate}>
            <Plus aria-hidden />
            新建试卷
          </Button>
        </div>
      </header>
      <div className="flex flex-wrap items-center gap-3">
        <div className="relative w-full max-w-xs">
          <Search aria-hidden className="absolute top-2.5 left-2.5 size-4 text-muted-foreground" />
          <Input
            className="pl-8"
            placeholder="搜索试卷标题…"
            aria-label="搜索试卷标题"
            value={filters.search}
            onChange={(event) => setFilters({ ...filters, search: event.target.value })}
          />
        </div>
        <Select
          aria-label="按状态筛选"
          value={filters.status}
          onValueChange={(status) => setFilters({ ...filters, status: status as StatusFilter })}
          options={STATUS_CHOICES}
        />
        <span className="text-sm text-muted-foreground">共 {shown.length} 份</span>
      </div>
      {body}
      <PaperInfoDialog
        open={form.open}
        paper={form.open ? form.paper : undefined}
        onOpenChange={(open) => !open && setForm({ open: false })}
      />
    </div>
  );
}

function EmptyPanel({ title, text, children }: { title: string; text: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-border p-10 text-center">
      <FileText aria-hidden className="size-8 text-muted-foreground" />
      <h2 className="text-base font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">{text}</p>
      <div className="flex flex-wrap justify-center gap-2">{children}</div>
    </div>
  );
}

export default PaperListPage;
