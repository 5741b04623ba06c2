import { describe, expect, it } from "vitest";
import type { ChatItem, ProposalItem, ToolItem, TranscriptItem } from "../transcript/transcript";
import { buildTurns, formatDuration, stepSubtitle, stepTitle, turnElapsed } from "./turns";

const user = (id: string): ChatItem => ({ kind: "chat", id, role: "user", text: id, state: "done" });
const reply = (id: string, extra: Partial<ChatItem> = {}): ChatItem => ({
  kind: "chat",
  id,
  role: "assistant",
  text: id,
  state: "done",
  ...extra,
});
const tool = (id: string, state: ToolItem["state"] = "done", extra: Partial<ToolItem> = {}): ToolItem => ({
  kind: "tool",
  id,
  toolCallId: id,
  toolName: "search_questions",
  state,
  ...extra,
});
const proposal = (id: string): ProposalItem => ({
  kind: "question-proposal",
  id,
  proposal: { question: { title: "一道题\n第二行" } },
  state: "pending",
  at: 5,
});

function summary(items: TranscriptItem[]) {
  return buildTurns(items).map((turn) => ({
    id: turn.id,
    process: turn.process.map((i) => i.id),
    response: turn.response?.id ?? null,
    steps: turn.steps.map((s) => `${s.kind}:${s.status}`),
    status: turn.status,
  }));
}

describe("buildTurns", () => {
  it.each<[string, TranscriptItem[], ReturnType<typeof summary>]>([
    [
      "a message before a tool becomes a step; the last message is the response",
      [user("u1"), reply("a1", { thinking: "想" }), tool("t1"), reply("a2", { final: true })],
      [
        {
          id: "u1",
          process: ["a1", "t1"],
          response: "a2",
          steps: ["thinking:done", "message:done", "tool:done"],
          status: "done",
        },
      ],
    ],
    [
      "a proposal after the final reply joins that turn before the reply",
      [user("u1"), reply("a1", { final: true }), proposal("p1")],
      [{ id: "u1", process: ["p1"], response: "a1", steps: ["proposal:done"], status: "done" }],
    ],
    [
      "an item after a closed turn starts a group without a user message",
      [user("u1"), reply("a1", { final: true }), reply("late", { state: "streaming" })],
      [
        { id: "u1", process: [], response: "a1", steps: [], status: "done" },
        { id: "group-late", process: [], response: "late", steps: [], status: "running" },
      ],
    ],
    [
      "a running tool keeps the turn running; a failed one marks it failed",
      [user("u1"), tool("t1", "running"), user("u2"), tool("t2", "error"), reply("a2", { final: true })],
      [
        { id: "u1", process: ["t1"], response: null, steps: ["tool:running"], status: "running" },
        { id: "u2", process: ["t2"], response: "a2", steps: ["tool:error"], status: "error" },
      ],
    ],
    [
      "streaming reasoning without text is a running thinking step",
      [user("u1"), reply("a1", { text: "", thinking: "…", state: "streaming" })],
      [{ id: "u1", process: [], response: "a1", steps: ["thinking:running"], status: "running" }],
    ],
    [
      "a cancelled response",
      [user("u1"), reply("a1", { text: "", state: "cancelled", final: true })],
      [{ id: "u1", process: [], response: "a1", steps: [], status: "cancelled" }],
    ],
  ])("%s", (_name, items, expected) => {
    expect(summary(items)).toEqual(expected);
  });
});

describe("turn times and texts", () => {
  it("measures a finished turn from its earliest start to its latest end, a running one to now", () => {
    const [done] = buildTurns([
      user("u1"),
      tool("t1", "done", { startedAt: 100, durationMs: 50 }),
      reply("a1", { startedAt: 160, durationMs: 40, final: true }),
    ]);
    expect(done && turnElapsed(done, 9999)).toBe(100);
    const [running] = buildTurns([user("u1"), tool("t1", "running", { startedAt: 100 })]);
    expect(running && turnElapsed(running, 1100)).toBe(1000);
    const [none] = buildTurns([user("u1"), reply("a1", { final: true })]);
    expect(none && turnElapsed(none, 1)).toBeUndefined();
  });

  it.each([
    [999, "999ms"],
    [1500, "1.5s"],
    [59_940, "59.9s"],
    [75_000, "1m 15s"],
  ])("formats %d ms as %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it("titles and describes steps", () => {
    const [turn] = buildTurns([
      user("u1"),
      reply("a1", { text: "\n  先查一下 \n再说", thinking: "想一想" }),
      tool("t1", "error", { title: "搜索题目", result: "\n出错了\n详情" }),
      proposal("p1"),
      reply("a2", { final: true }),
    ]);
    const rows = turn?.steps.map((s) => [stepTitle(s, () => undefined), stepSubtitle(s)]);
    expect(rows).toEqual([
      ["思考过程", "3 字"],
      ["先查一下", ""],
      ["搜索题目", "出错了"],
      ["提议新增题目", "一道题 · 待确认"],
    ]);
  });
});
