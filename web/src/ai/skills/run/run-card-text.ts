// What the skill run card shows, worked out from the run alone.
import type { SkillRun } from "./skill-run";

/** Whole seconds: below 60 as "59s", else minutes and any remaining seconds ("2m", "2m 5s"). */
export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  const rest = seconds % 60;
  return rest === 0 ? `${Math.floor(seconds / 60)}m` : `${Math.floor(seconds / 60)}m ${rest}s`;
}

/** "已运行 …" while running; "用时 …" afterwards when the run took at least 2 seconds, else nothing. */
export function runTimeText(run: SkillRun, now: number): string | null {
  if (run.startedAt === undefined) return null;
  if (run.state === "running") return `已运行 ${elapsedText(now - run.startedAt)}`;
  if (run.endedAt === undefined || run.endedAt - run.startedAt < 2000) return null;
  return `用时 ${elapsedText(run.endedAt - run.startedAt)}`;
}

export const STATE_LABELS: Record<SkillRun["state"], string> = {
  running: "运行中",
  done: "已完成",
  error: "失败",
  cancelled: "已取消",
};

/** The header's counts, each only when it applies. */
export function headerFacts(run: SkillRun): string[] {
  const facts: string[] = [];
  const drafts = run.drafts ?? [];
  if (drafts.length > 0) facts.push(`${drafts.length} 题`);
  const errors = drafts.reduce(
    (sum, draft) => sum + (draft.issues ?? []).filter((issue) => issue.severity === "error").length,
    0,
  );
  if (errors > 0) facts.push(`${errors} 处错误`);
  const warnings = run.progress.filter((entry) => entry.level === "warn").length;
  if (warnings > 0) facts.push(`${warnings} 条提示`);
  const saved = Array.isArray(run.saved) ? run.saved.length : 0;
  if (saved > 0) facts.push(`已保存 ${saved}`);
  const saving = run.saving as { done?: unknown; total?: unknown } | undefined;
  if (saving && typeof saving.done === "number" && typeof saving.total === "number")
    facts.push(`保存中 ${saving.done}/${saving.total}`);
  return facts;
}

export type ProgressFigures = {
  /** Whole percent for the bar, when some entry has a total above 0. */
  percent: number | null;
  /** "done / total 段" while running with a total on the latest entry. */
  segments: string | null;
};

export function progressFigures(run: SkillRun): ProgressFigures {
  const totals = run.progress.map((entry) => entry.total ?? 0);
  const maxTotal = Math.max(0, ...totals);
  const maxDone = Math.max(0, ...run.progress.map((entry) => entry.done ?? 0));
  const percent = maxTotal > 0 ? Math.round((Math.min(maxDone, maxTotal) / maxTotal) * 100) : null;
  const latestTotal = run.progress[run.progress.length - 1]?.total;
  const segments =
    run.state === "running" && latestTotal !== undefined
      ? `${Math.min(maxDone, latestTotal)} / ${latestTotal} 段`
      : null;
  return { percent, segments };
}
