// A panel of recent records: a title with a "more" link, then placeholder rows while loading, the
// failure text, an empty message with one link button, or the rows.
import { Link, type LinkProps } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { Button } from "@/components/ui/button";

const PLACEHOLDER_ROWS = [0, 1, 2, 3];

export type RecentPanelProps = {
  title: string;
  more: { label: string; link: LinkProps };
  loading: boolean;
  failed: boolean;
  empty: { message: string; action: string; link: LinkProps };
  /** The rows' list items; none means the empty message. */
  children: ReactNode[];
};

export function RecentPanel({ title, more, loading, failed, empty, children }: RecentPanelProps) {
  let body: ReactNode;
  if (loading)
    body = (
      <ul aria-hidden className="flex flex-col gap-3">
        {PLACEHOLDER_ROWS.map((row) => (
          <li key={row} className="h-12 animate-pulse rounded-md bg-muted" />
        ))}
      </ul>
    );
  else if (failed) body = <p className="py-6 text-center text-sm text-destructive">加载失败，请重试。</p>;
  else if (children.length === 0)
    body = (
      <div className="flex flex-col items-center gap-3 py-6 text-sm text-muted-foreground">
        <p>{empty.message}</p>
        <Button asChild variant="outline" size="sm">
          <Link {...empty.link}>{empty.action}</Link>
        </Button>
      </div>
    );
  else body = <ul className="flex flex-col divide-y divide-border">{children}</ul>;

  return (
    <section
      aria-label={title}
      className="flex flex-col gap-3 rounded-lg border border-border bg-background p-4"
    >
      <div className="flex items-center justify-between gap-3">
        <h2 className="text-base font-semibold">{title}</h2>
        <Button asChild variant="link" size="sm" className="px-0">
          <Link {...more.link}>{more.label}</Link>
        </Button>
      </div>
      {body}
    </section>
  );
}

export type RecentRowProps = { link: LinkProps; title: string; detail: string; aside: ReactNode };

export function RecentRow({ link, title, detail, aside }: RecentRowProps) {
  return (
    <li>
      <Link
        {...link}
        className="flex items-center justify-between gap-3 rounded-md px-2 py-2 hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      >
        <span className="flex min-w-0 flex-col gap-0.5">
          <span className="truncate text-sm font-medium">{title}</span>
          <span className="text-xs text-muted-foreground">{detail}</span>
        </span>
        {aside}
      </Link>
    </li>
  );
}
