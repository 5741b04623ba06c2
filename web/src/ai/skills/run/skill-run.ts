// A skill run in the transcript and how the runtime's skill events change it. Plain functions: the
// chat view finds the run by its run id, folds the event in and puts the result back.
import type { SkillDraft, SkillEvent } from "@/lib/ai";
import type { SkillRunItem } from "../../transcript/transcript";

export type SkillProgress = { message: string; done?: number; total?: number; level?: string };

export type SkillRun = SkillRunItem & {
  preview: string;
  progress: SkillProgress[];
  drafts?: SkillDraft[];
  summary?: string;
  error?: string;
  endedAt?: number;
  categoryId: string;
  difficulty: string;
  invokedByModel?: boolean;
  restored?: boolean;
};

/** The first three lines that are not blank, and a line "…" when there are more. */
export function previewOf(text: string): string {
  const lines = text.split(/\r?\n/).filter((line) => line.trim() !== "");
  const head = lines.slice(0, 3);
  if (lines.length > 3) head.push("…");
  return head.join("\n");
}

/** "run-" and the time in milliseconds in base 36. */
export function makeRunId(now: number): string {
  return `run-${now.toString(36)}`;
}

/** The run the user starts from the composer, before the runtime has answered. */
export function userRun(
  now: number,
  start: { runId: string; capabilityId: string; documentName: string; text: string },
): SkillRun {
  return {
    kind: "skill",
    id: start.runId,
    runId: start.runId,
    capabilityId: start.capabilityId,
    documentName: start.documentName,
    preview: previewOf(start.text),
    state: "running",
    startedAt: now,
    progress: [],
    categoryId: "none",
    difficulty: "none",
  };
}

export function asSkillRun(item: SkillRunItem): SkillRun {
  return {
    ...item,
    preview: typeof item.preview === "string" ? item.preview : "",
    progress: Array.isArray(item.progress) ? (item.progress as SkillProgress[]) : [],
    categoryId: typeof item.categoryId === "string" ? item.categoryId : "none",
    difficulty: typeof item.difficulty === "string" ? item.difficulty : "none",
  };
}

/** Whether the event ends its run (everything but "skill/started" and "skill/progress"). */
export function isTerminal(event: SkillEvent): boolean {
  return event.type !== "skill/started" && event.type !== "skill/progress";
}

/**
 * The run after one event: `run` is the transcript's run with the event's run id, or undefined when it
 * holds none. Undefined back means the transcript stays as it is; a run that does not change comes back
 * as the same object.
 */
export function applySkillEvent(
  run: SkillRunItem | undefined,
  event: SkillEvent,
  now: number,
): SkillRunItem | undefined {
  if (event.type === "skill/started") {
    if (run) return run;
    return {
      kind: "skill",
      id: event.runId,
      runId: event.runId,
      capabilityId: event.capabilityId,
      documentName: "模型调用",
      preview: "",
      state: "running",
      startedAt: now,
      progress: [],
      categoryId: event.categoryId ?? "none",
      difficulty: "none",
      invokedByModel: true,
    } satisfies SkillRun;
  }
  if (!run) return undefined;
  const current = asSkillRun(run);
  switch (event.type) {
    case "skill/progress": {
      const entry: SkillProgress = { message: event.message };
      if (event.done !== undefined) entry.done = event.done;
      if (event.total !== undefined) entry.total = event.total;
      if (event.level !== undefined) entry.level = event.level;
      return { ...current, progress: [...current.progress, entry] };
    }
    case "skill/completed": {
      const next: SkillRun = { ...current, state: "done", summary: event.summary, endedAt: now };
      if (event.drafts) next.drafts = event.drafts;
      else delete next.drafts;
      return next;
    }
    case "skill/cancelled": {
      const next: SkillRun = { ...current, state: "cancelled", endedAt: now };
      if (event.drafts) next.drafts = event.drafts;
      if (event.summary !== undefined) next.summary = event.summary;
      return next;
    }
    case "skill/failed":
      return { ...current, state: "error", error: event.error.message, endedAt: now };
    default:
      return run;
  }
}

/** The run after its start call failed. */
export function failedStart(run: SkillRunItem, message: string, now: number): SkillRun {
  return { ...asSkillRun(run), state: "error", error: message, endedAt: now };
}
