import { describe, expect, it } from "vitest";
import type { SkillDraft, SkillEvent } from "@/lib/ai";
import type { SkillRunItem } from "../../transcript/transcript";
import { applySkillEvent, failedStart, isTerminal, previewOf, type SkillRun, userRun } from "./skill-run";

const draft = (id: string) => ({ id }) as unknown as SkillDraft;
const started = userRun(100, { runId: "run-a", capabilityId: "generate", documentName: "讲义", text: "甲" });

/** Folds the events in order over a one-run transcript, the way the chat view does. */
function fold(first: SkillRunItem | undefined, events: SkillEvent[], now = 200): SkillRunItem | undefined {
  return events.reduce<SkillRunItem | undefined>(
    (run, event) => applySkillEvent(run, event, now) ?? run,
    first,
  );
}

describe("skill events", () => {
  it.each<[string, SkillRunItem | undefined, SkillEvent[], Partial<SkillRun> | undefined]>([
    [
      "progress entries keep their order and optional fields",
      started,
      [
        { type: "skill/progress", runId: "run-a", message: "切分", done: 0, total: 3 },
        { type: "skill/progress", runId: "run-a", message: "注意", level: "warn" },
      ],
      {
        state: "running",
        progress: [
          { message: "切分", done: 0, total: 3 },
          { message: "注意", level: "warn" },
        ],
      },
    ],
    [
      "completed takes the drafts and summary",
      started,
      [{ type: "skill/completed", runId: "run-a", drafts: [draft("d1")], summary: "共 1 题" }],
      { state: "done", drafts: [draft("d1")], summary: "共 1 题", endedAt: 200 },
    ],
    [
      "cancelled without drafts keeps the drafts the run had",
      { ...started, drafts: [draft("d1")], summary: "旧" },
      [{ type: "skill/cancelled", runId: "run-a" }],
      { state: "cancelled", drafts: [draft("d1")], summary: "旧" },
    ],
    [
      "cancelled with drafts replaces them",
      { ...started, drafts: [draft("d1")] },
      [{ type: "skill/cancelled", runId: "run-a", drafts: [draft("d2")], summary: "已停" }],
      { state: "cancelled", drafts: [draft("d2")], summary: "已停" },
    ],
    [
      "failed shows the runtime's message as received",
      started,
      [{ type: "skill/failed", runId: "run-a", error: { message: "模型超时" } }],
      { state: "error", error: "模型超时" },
    ],
    [
      "started for a run already there changes nothing",
      started,
      [{ type: "skill/started", runId: "run-a", capabilityId: "other", categoryId: "c9" }],
      started,
    ],
    [
      "started for an unknown run adds a model-started run",
      undefined,
      [{ type: "skill/started", runId: "run-m", capabilityId: "format_questions", categoryId: "c9" }],
      {
        id: "run-m",
        runId: "run-m",
        capabilityId: "format_questions",
        documentName: "模型调用",
        preview: "",
        state: "running",
        startedAt: 200,
        progress: [],
        categoryId: "c9",
        difficulty: "none",
        invokedByModel: true,
      },
    ],
    [
      "events for an unknown run leave the transcript alone",
      undefined,
      [
        { type: "skill/progress", runId: "run-x", message: "x" },
        { type: "skill/completed", runId: "run-x", summary: "x" },
      ],
      undefined,
    ],
  ])("%s", (_name, first, events, expected) => {
    const run = fold(first, events);
    if (expected === undefined) expect(run).toBeUndefined();
    else expect(run).toMatchObject(expected);
  });

  it("returns the same run when started repeats, so no row re-renders", () => {
    expect(applySkillEvent(started, { type: "skill/started", runId: "run-a", capabilityId: "g" }, 1)).toBe(
      started,
    );
  });

  it("marks only the ending events as terminal", () => {
    const types = (
      [
        { type: "skill/started", runId: "r", capabilityId: "g" },
        { type: "skill/progress", runId: "r", message: "m" },
        { type: "skill/completed", runId: "r", summary: "s" },
        { type: "skill/cancelled", runId: "r" },
        { type: "skill/failed", runId: "r", error: { message: "e" } },
      ] satisfies SkillEvent[]
    ).map(isTerminal);
    expect(types).toEqual([false, false, true, true, true]);
  });

  it("turns a failed start into an error run with the failure text", () => {
    expect(failedStart(started, "运行时未启动", 300)).toMatchObject({
      state: "error",
      error: "运行时未启动",
    });
  });
});

describe("preview", () => {
  it.each([
    ["five lines give three and an ellipsis", "一\n\n二\n三\n四\n五", "一\n二\n三\n…"],
    ["one line stays as it is", "只有一行", "只有一行"],
    ["three lines need no ellipsis", "一\n二\n  \n三\n", "一\n二\n三"],
  ])("%s", (_name, text, preview) => {
    expect(previewOf(text)).toBe(preview);
  });
});
