// The three count cards of the dashboard, each a link to its bank screen.
import { Link, type LinkProps } from "@tanstack/react-router";
import type { LucideIcon } from "lucide-react";
import { BookOpen, FileText, FolderTree } from "lucide-react";
import { paperCountHint, paperCounts } from "./summary";

/** A count as its card shows it: still loading, failed ("—"), or a number. */
export type CardCount = { loading: true } | { loading: false; value: number | null };

type CardProps = {
  label: string;
  icon: LucideIcon;
  count: CardCount;
  hint: string;
  link: LinkProps;
};

function OverviewCard({ label, icon: Icon, count, hint, link }: CardProps) {
  return (
    <Link
      {...link}
      className="flex flex-col gap-2 rounded-lg border border-border bg-background p-4 transition-colors hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
    >
      <span className="flex items-center justify-between text-sm font-medium text-muted-foreground">
        {label}
        <Icon aria-hidden className="size-4" />
      </span>
      {count.loading ? (
        <span className="h-9 w-16 animate-pulse rounded-md bg-muted">
          <span className="sr-only">加载中</span>
        </span>
      ) : (
        <span className="text-3xl font-semibold">{count.value ?? "—"}</span>
      )}
      <span className="text-xs text-muted-foreground">{hint}</span>
    </Link>
  );
}

export type OverviewProps = {
  questions: CardCount;
  papers: { loading: boolean; failed: boolean; list: readonly { status: string }[] | undefined };
  categories: CardCount;
};

export function OverviewCards({ questions, papers, categories }: OverviewProps) {
  const counts = paperCounts(papers.list);
  const paperCount: CardCount = papers.loading
    ? { loading: true }
    : { loading: false, value: papers.failed ? null : counts.total };
  return (
    <section aria-label="题库概况" className="grid gap-4 sm:grid-cols-3">
      <OverviewCard
        label="题目"
        icon={BookOpen}
        count={questions}
        hint="题库中的题目总数"
        link={{ to: "/q/questions" }}
      />
      <OverviewCard
        label="试卷"
        icon={FileText}
        count={paperCount}
        hint={paperCountHint(counts)}
        link={{ to: "/q/papers" }}
      />
      <OverviewCard
        label="分类"
        icon={FolderTree}
        count={categories}
        hint="用于组织题目的分类"
        link={{ to: "/q/categories" }}
      />
    </section>
  );
}
