// The composer's question list: one page of 12 matching questions, each with its cart toggle.
import type { UseQueryResult } from "@tanstack/react-query";
import { RefreshCw } from "lucide-react";
import { LazyContentViewer } from "@/components/rich-text/lazy";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { errorText } from "@/lib/qapi/action";
import type { Question, QuestionListPage } from "@/lib/records";
import { type Cart, isInCart } from "./cart";
import { QuestionBadges } from "./question-badges";

export type QuestionListCardProps = {
  list: UseQueryResult<QuestionListPage>;
  page: number;
  pages: number;
  cart: Cart;
  filtered: boolean;
  onToggle: (question: Question) => void;
  onPage: (page: number) => void;
  onClearFilters: () => void;
};

const PLACEHOLDER_ROWS = [0, 1, 2, 3, 4, 5];

export function QuestionListCard({
  list,
  page,
  pages,
  cart,
  filtered,
  onToggle,
  onPage,
  onClearFilters,
}: QuestionListCardProps) {
  const rows = list.data?.data ?? [];
  let body: React.ReactNode;
  if (list.isPending)
    body = (
      <ul aria-busy="true" aria-label="加载中" className="flex flex-col gap-2">
        {PLACEHOLDER_ROWS.map((i) => (
          <li key={i} className="h-16 animate-pulse rounded-md bg-muted" />
        ))}
      </ul>
    );
  else if (list.isError)
    body = (
      <div role="alert" className="flex flex-col items-center gap-3 p-6 text-sm">
        <p className="text-destructive">{errorText(list.error, "获取题目失败")}</p>
        <Button variant="outline" size="sm" onClick={() => void list.refetch()}>
          重试
        </Button>
      </div>
    );
  else if (rows.length === 0)
    body = (
      <div className="flex flex-col items-center gap-3 p-6 text-sm text-muted-foreground">
        <p>没有匹配的题目。</p>
        {filtered && (
          <Button variant="outline" size="sm" onClick={onClearFilters}>
            清除筛选
          </Button>
        )}
      </div>
    );
  else
    body = (
      <ul className="flex flex-col divide-y divide-border">
        {rows.map((question) => {
          const added = isInCart(cart, question.id);
          return (
            <li key={question.id} data-question-id={question.id} className="flex items-start gap-3 py-3">
              <div className="flex min-w-0 flex-1 flex-col gap-1.5">
                <QuestionBadges question={question} />
                <LazyContentViewer doc={question.title} className="line-clamp-2" />
              </div>
              <Button
                size="sm"
                variant={added ? "outline" : "default"}
                aria-label={added ? "从购物车移除" : "加入购物车"}
                onClick={() => onToggle(question)}
              >
                {added ? "已加入" : "加入"}
              </Button>
            </li>
          );
        })}
      </ul>
    );

  return (
    <section
      aria-labelledby="composer-questions"
      className="flex flex-col gap-3 rounded-lg border border-border p-4"
    >
      <header className="flex items-center justify-between gap-2">
        <h2 id="composer-questions" className="font-semibold">
          题目 <span className="font-normal text-muted-foreground">({list.data?.total ?? 0})</span>
        </h2>
        <Button variant="outline" size="sm" disabled={list.isFetching} onClick={() => void list.refetch()}>
          <RefreshCw aria-hidden className={cn(list.isFetching && "animate-spin")} />
          刷新
        </Button>
      </header>
      {body}
      <footer className="flex items-center justify-between gap-2 text-sm">
        <span>
          第 {page} / {pages} 页
        </span>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
            上一页
          </Button>
          <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
            下一页
          </Button>
        </div>
      </footer>
    </section>
  );
}
