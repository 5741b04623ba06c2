import { describe, expect, it } from "vitest";
import type { SkillDraft } from "@/lib/ai";
import { elapsedText, headerFacts, progressFigures, runTimeText } from "./run-card-text";
import { type SkillRun, userRun } from "./skill-run";

const base = userRun(10_000, { runId: "r", capabilityId: "g", documentName: "讲义", text: "" });
const run = (change: Partial<SkillRun>): SkillRun => ({ ...base, ...change });
const draft = (...severities: ("error" | "warning")[]) =>
  ({
    id: "d",
    issues: severities.map((severity) => ({ code: "x", severity, message: "" })),
  }) as unknown as SkillDraft;

describe("run card texts", () => {
  it.each([
    [0, "0s"],
    [59_999, "59s"],
    [120_000, "2m"],
    [125_000, "2m 5s"],
  ])("%i ms reads %s", (ms, text) => {
    expect(elapsedText(ms)).toBe(text);
  });

  it.each<[string, Partial<SkillRun>, number, string | null]>([
    ["running counts up", {}, 75_000, "已运行 1m 5s"],
    ["a finished run of 2 s or more shows its time", { state: "done", endedAt: 12_000 }, 99_000, "用时 2s"],
    ["a run under 2 s shows none", { state: "done", endedAt: 11_999 }, 99_000, null],
  ])("%s", (_name, change, now, text) => {
    expect(runTimeText(run(change), now)).toBe(text);
  });

  it("counts drafts, error issues, warnings and saved drafts", () => {
    const facts = headerFacts(
      run({
        drafts: [draft("error", "warning"), draft("error")],
        progress: [{ message: "a", level: "warn" }, { message: "b" }],
        saved: ["d"],
      }),
    );
    expect(facts).toEqual(["2 题", "2 处错误", "1 条提示", "已保存 1"]);
    expect(headerFacts(run({}))).toEqual([]);
  });

  it.each<[string, Partial<SkillRun>, { percent: number | null; segments: string | null }]>([
    ["no progress", {}, { percent: null, segments: null }],
    [
      "done is capped at the largest total",
      {
        progress: [
          { message: "a", done: 1, total: 4 },
          { message: "b", done: 9, total: 4 },
        ],
      },
      { percent: 100, segments: "4 / 4 段" },
    ],
    [
      "the bar holds after the latest entry lost its total",
      { progress: [{ message: "a", done: 1, total: 3 }, { message: "b" }] },
      { percent: 33, segments: null },
    ],
    [
      "no segments once the run ended",
      { state: "done", progress: [{ message: "a", done: 2, total: 4 }] },
      { percent: 50, segments: null },
    ],
  ])("progress: %s", (_name, change, figures) => {
    expect(progressFigures(run(change))).toEqual(figures);
  });
});
