// A coloured panel of the structured body: an icon and a label over its content, optionally folded.
import type { LucideIcon } from "lucide-react";
import { ChevronDown } from "lucide-react";
import { type ReactNode, useId } from "react";
import { cn } from "@/components/ui/cn";

export type PanelTone = "blue" | "violet" | "green" | "amber" | "slate";

const tones: Record<PanelTone, string> = {
  blue: "border-blue-200 bg-blue-50/60 dark:border-blue-900 dark:bg-blue-950/30",
  violet: "border-violet-200 bg-violet-50/60 dark:border-violet-900 dark:bg-violet-950/30",
  green: "border-emerald-200 bg-emerald-50/60 dark:border-emerald-900 dark:bg-emerald-950/30",
  amber: "border-amber-200 bg-amber-50/60 dark:border-amber-900 dark:bg-amber-950/30",
  slate: "border-border bg-muted/30",
};

type PanelProps = {
  icon: LucideIcon;
  label: string;
  tone: PanelTone;
  children: ReactNode;
  /** Given: the panel folds, open at first when true. */
  foldable?: { defaultOpen: boolean };
  /** Controls shown at the right of the heading. */
  actions?: ReactNode;
};

export function Panel({ icon: Icon, label, tone, children, foldable, actions }: PanelProps) {
  const headingId = useId();
  const heading = (
    <span id={headingId} className="flex items-center gap-2 text-sm font-semibold">
      <Icon aria-hidden className="size-4" />
      {label}
    </span>
  );
  if (foldable) {
    return (
      <details open={foldable.defaultOpen} className={cn("group rounded-lg border p-3", tones[tone])}>
        <summary className="flex cursor-pointer list-none items-center justify-between gap-2 rounded-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none">
          {heading}
          <ChevronDown aria-hidden className="size-4 transition-transform group-open:rotate-180" />
        </summary>
        <div className="mt-3">{children}</div>
      </details>
    );
  }
  return (
    <section
      aria-labelledby={headingId}
      className={cn("flex flex-col gap-3 rounded-lg border p-3", tones[tone])}
    >
      <div className="flex items-center justify-between gap-2">
        {heading}
        {actions}
      </div>
      {children}
    </section>
  );
}
