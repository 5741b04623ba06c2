import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from "lucide-react";
import { useId } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Select } from "@/components/ui/select";
import { ELLIPSIS, pageNumbers } from "./list-address";

export const PAGE_SIZES = [10, 20, 30, 40, 50] as const;

export type PagerProps = {
  total: number;
  /** From 1. */
  page: number;
  pages: number;
  pageSize: number;
  onPage: (page: number) => void;
  onPageSize: (size: number) => void;
};

export function ListPager({ total, page, pages, pageSize, onPage, onPageSize }: PagerProps) {
  const sizeId = useId();
  const sizes: number[] = PAGE_SIZES.includes(pageSize as (typeof PAGE_SIZES)[number])
    ? [...PAGE_SIZES]
    : [...PAGE_SIZES, pageSize].sort((a, b) => a - b);
  const last = Math.max(pages, 1);
  return (
    <footer className="sticky bottom-0 z-10 flex flex-wrap items-center justify-between gap-2 bg-background py-2 text-sm">
      <span className="text-muted-foreground">共 {total} 条数据</span>
      <div className="flex flex-wrap items-center gap-3">
        <span className="flex items-center gap-2">
          <label htmlFor={sizeId}>每页行数</label>
          <Select
            id={sizeId}
            size="sm"
            value={String(pageSize)}
            onValueChange={(size) => onPageSize(Number(size))}
            options={sizes.map((size) => ({ value: String(size), label: String(size) }))}
          />
        </span>
        <span className="hidden sm:inline">
          第 {page} 页，共 {last} 页
        </span>
        <span className="sm:hidden">
          {page} / {last} 页
        </span>
        <nav aria-label="分页" className="flex items-center gap-1">
          <PagerButton
            label="转到第一页"
            className="hidden lg:inline-flex"
            disabled={page <= 1}
            onClick={() => onPage(1)}
          >
            <ChevronsLeft aria-hidden />
          </PagerButton>
          <PagerButton label="上一页" disabled={page <= 1} onClick={() => onPage(page - 1)}>
            <ChevronLeft aria-hidden />
          </PagerButton>
          {pageNumbers(pages, page).map((entry, i) =>
            entry === ELLIPSIS ? (
              // biome-ignore lint/suspicious/noArrayIndexKey: at most two, told apart by place
              <span key={`gap-${i}`} aria-hidden className="hidden px-1 text-muted-foreground md:inline">
                {ELLIPSIS}
              </span>
            ) : (
              <Button
                key={entry}
                variant={entry === page ? "default" : "outline"}
                size="icon-sm"
                aria-label={`转到第 ${entry} 页`}
                aria-current={entry === page ? "page" : undefined}
                className={cn(entry !== 1 && entry !== page && entry !== pages && "hidden md:inline-flex")}
                onClick={() => onPage(entry)}
              >
                {entry}
              </Button>
            ),
          )}
          <PagerButton label="下一页" disabled={page >= pages} onClick={() => onPage(page + 1)}>
            <ChevronRight aria-hidden />
          </PagerButton>
          <PagerButton
            label="转到最后一页"
            className="hidden lg:inline-flex"
            disabled={page >= pages}
            onClick={() => onPage(pages)}
          >
            <ChevronsRight aria-hidden />
          </PagerButton>
        </nav>
      </div>
    </footer>
  );
}

function PagerButton({
  label,
  className,
  disabled,
  onClick,
  children,
}: {
  label: string;
  className?: string;
  disabled: boolean;
  onClick: () => void;
  children: React.ReactNode;
}) {
  return (
    <Button
      variant="outline"
      size="icon-sm"
      aria-label={label}
      className={className}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}
