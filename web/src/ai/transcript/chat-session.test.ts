import { describe, expect, it } from "vitest";
import type { RuntimeEventPayload } from "@/lib/ai";
import { type ChatClock, ChatSession, makeChatId, REPLY_BATCH_MS } from "./chat-session";
import { historyToItems, type TranscriptItem, usageText } from "./transcript";

/** A clock the test moves by hand; timers fire when their time is passed. */
function manualClock(start = 1000) {
  let time = start;
  const timers = new Map<number, { at: number; run: () => void }>();
  let next = 1;
  const clock: ChatClock & { advance: (ms: number) => void } = {
    now: () => time,
    setTimeout: (run, ms) => {
      timers.set(next, { at: time + ms, run });
      return next++;
    },
    clearTimeout: (handle) => void timers.delete(handle as number),
    advance(ms) {
      time += ms;
      for (const [id, timer] of [...timers]) {
        if (timer.at <= time) {
          timers.delete(id);
          timer.run();
        }
      }
    },
  };
  return clock;
}

type Step = RuntimeEventPayload | number;

const C = "chat-1";
const started: Step = { type: "chat/started", chatId: C, model: "mock/m1" };
const delta = (text: string, chatId = C): Step => ({ type: "chat/delta", chatId, text });
const thinking = (text: string): Step => ({ type: "chat/thinking", chatId: C, text });
const tool = (id: string): Step => ({
  type: "chat/tool-started",
  chatId: C,
  toolCallId: id,
  toolName: "search_questions",
  args: '{"q":"x"}',
});
const toolDone = (id: string, ok = true): Step => ({
  type: "chat/tool-completed",
  chatId: C,
  toolCallId: id,
  ok,
  result: ok ? "3 道题" : "boom",
  durationMs: 40,
});
const completed = (text?: string): Step => ({
  type: "chat/completed",
  chatId: C,
  ...(text === undefined ? {} : { text }),
  usage: { inputTokens: 1234, outputTokens: 56, costTotal: 0 },
  stats: { cost: 0.01, tokens: { total: 1290 }, contextPercent: 3, toolCalls: 1 },
});

/** The transcript in a short form: kind, role or tool name, text, state, final. */
function shape(items: readonly TranscriptItem[]) {
  return items.map((item) => {
    if (item.kind === "chat")
      return [
        item.role,
        item.text,
        item.state,
        item.final === true,
        item.thinking ?? null,
        item.error ?? null,
      ];
    if (item.kind === "tool") return ["tool", item.toolCallId, item.state, item.result ?? null];
    return [item.kind, item.id];
  });
}

function play(steps: Step[]) {
  const clock = manualClock();
  const finished: string[] = [];
  const skill: RuntimeEventPayload[] = [];
  let titled = 0;
  const session = new ChatSession({
    chatId: C,
    clock,
    money: (d) => `$${d}`,
    onFinished: (id) => finished.push(id),
    onSkillEvent: (e) => skill.push(e),
    onTitled: () => titled++,
  });
  session.beginSend("你好");
  for (const step of steps) {
    if (typeof step === "number") clock.advance(step);
    else session.handleEvent(step);
  }
  return { session, finished, skill, titled: () => titled, clock };
}

describe("chat session events", () => {
  it.each<[string, Step[], unknown[][]]>([
    [
      "pieces batched then completed",
      [started, delta("你"), delta("好"), REPLY_BATCH_MS, delta("！"), completed("你好！")],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "你好！", "done", true, null, null],
      ],
    ],
    [
      "completion with no streamed text fills the full text",
      [started, completed("全文")],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "全文", "done", true, null, null],
      ],
    ],
    [
      "streamed text stays when the full text differs",
      [started, delta("流式"), completed("不同")],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "流式", "done", true, null, null],
      ],
    ],
    [
      "completion without chat/started appends a final message",
      [completed("只有结尾")],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "只有结尾", "done", true, null, null],
      ],
    ],
    [
      "reasoning then tool then a new message after it",
      [
        started,
        thinking("想"),
        delta("先查"),
        tool("t1"),
        tool("t1"),
        toolDone("t1"),
        delta("共 3 道"),
        completed(),
      ],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "先查", "done", false, "想", null],
        ["tool", "t1", "done", "3 道题"],
        ["assistant", "共 3 道", "done", true, null, null],
      ],
    ],
    [
      "a tool completion that arrives before its start changes nothing",
      [started, toolDone("t9"), delta("好"), completed()],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "好", "done", true, null, null],
      ],
    ],
    [
      "cancelled before any text",
      [started, { type: "chat/cancelled", chatId: C }],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "", "cancelled", true, null, null],
      ],
    ],
    [
      "failed with the runtime's message as it came",
      [started, delta("一半"), { type: "chat/failed", chatId: C, error: { message: "429 too many" } }],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "一半", "error", true, null, "429 too many"],
      ],
    ],
    [
      "events of another chat are ignored",
      [
        started,
        delta("别的", "chat-2"),
        { type: "chat/completed", chatId: "chat-2", text: "x" },
        delta("本"),
        60,
      ],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "本", "streaming", false, null, null],
      ],
    ],
    [
      "late pieces after the finish open a new message that the next finish closes",
      [started, delta("a"), completed(), delta("迟到"), 60],
      [
        ["user", "你好", "done", false, null, null],
        ["assistant", "a", "done", true, null, null],
        ["assistant", "迟到", "streaming", false, null, null],
      ],
    ],
  ])("%s", (_name, steps, expected) => {
    const { session } = play(steps);
    expect(shape(session.snapshot().items)).toEqual(expected);
  });

  it("applies streamed pieces at most once per batch and flushes them before a terminal event", () => {
    const { session, clock } = play([started]);
    let changes = 0;
    session.subscribe(() => changes++);
    for (const piece of ["a", "b", "c", "d"]) session.handleEvent(delta(piece) as RuntimeEventPayload);
    expect(changes).toBe(0);
    clock.advance(REPLY_BATCH_MS);
    expect(changes).toBe(1);
    session.handleEvent(delta("e") as RuntimeEventPayload);
    session.handleEvent({ type: "chat/cancelled", chatId: C });
    expect(shape(session.snapshot().items)[1]).toEqual(["assistant", "abcde", "cancelled", true, null, null]);
    clock.advance(REPLY_BATCH_MS);
    expect(session.snapshot().items).toHaveLength(2);
  });

  it("ends busy, keeps stats, usage and the model label, and reports the finish once", () => {
    const { session, finished } = play([started, delta("x"), 10, completed()]);
    const snapshot = session.snapshot();
    expect(snapshot.busy).toBe(false);
    expect(snapshot.modelLabel).toBe("mock/m1");
    expect(snapshot.stats?.tokens.total).toBe(1290);
    const reply = snapshot.items[1];
    expect(reply).toMatchObject({ usage: "1.2k in · 56 out", durationMs: 10, startedAt: 1000 });
    expect(finished).toEqual([C]);
  });

  it("routes titles, skill events whatever the chat, and proposals of this chat only", () => {
    const proposal = (chatId: string, id: string): Step => ({
      type: "category/proposed",
      chatId,
      proposal: { id, action: "create", after: { name: "函数" } },
    });
    const { session, skill, titled } = play([
      { type: "conversation/titled", chatId: C, id: C, title: "t" },
      { type: "skill/progress", runId: "r1", message: "m" },
      proposal("chat-2", "p0"),
      proposal(C, "p1"),
      proposal(C, "p1"),
      { type: "no/such-event" },
    ]);
    expect(titled()).toBe(1);
    expect(skill).toHaveLength(1);
    expect(session.snapshot().items.slice(1)).toEqual([
      expect.objectContaining({ kind: "category-proposal", id: "p1", state: "pending", turnIndex: 1 }),
    ]);
  });

  it("refuses a second send while busy and shows a failed send as a final error", () => {
    const { session } = play([]);
    expect(session.beginSend("again")).toBe(false);
    session.failSend("请求无效：x");
    expect(session.snapshot().busy).toBe(false);
    expect(shape(session.snapshot().items)[1]).toEqual(["assistant", "", "error", true, null, "请求无效：x"]);
    expect(session.snapshot().items[1]?.id).toMatch(/^e-\d+$/);
  });
});

describe("makeChatId", () => {
  it("is chat-, the time in base 36 and six base-36 characters", () => {
    expect(makeChatId(36 ** 3, () => 0.5)).toBe("chat-1000-iiiiii");
    expect(makeChatId()).toMatch(/^chat-[0-9a-z]+-[0-9a-z]{6}$/);
  });
});

describe("historyToItems", () => {
  it("maps messages and tool calls and marks the last assistant message of every turn final", () => {
    const items = historyToItems("c1", [
      { kind: "message", role: "user", text: "q1", timestamp: 1 },
      { kind: "message", role: "assistant", text: "看看", thinking: "想" },
      { kind: "tool", toolCallId: "t1", toolName: "search", args: "{}", result: "r", isError: true },
      { kind: "message", role: "assistant", text: "a1" },
      { kind: "message", role: "user", text: "q2" },
      { kind: "message", role: "assistant", text: "a2" },
    ]);
    expect(items.map((i) => [i.id, i.kind === "chat" ? (i.final ?? false) : i.state])).toEqual([
      ["history-c1-0", false],
      ["history-c1-1", false],
      ["history-tool-t1", "error"],
      ["history-c1-3", true],
      ["history-c1-4", false],
      ["history-c1-5", true],
    ]);
    expect(items[1]).toMatchObject({ thinking: "想", state: "done" });
    expect(items[0]).toMatchObject({ timestamp: 1 });
  });
});

describe("usageText", () => {
  it.each([
    [{ inputTokens: 999, outputTokens: 1000 }, "999 in · 1.0k out"],
    [{ inputTokens: 1234, outputTokens: 5, costTotal: 0.5 }, "1.2k in · 5 out · $0.5"],
    [{ costTotal: 0 }, undefined],
    [undefined, undefined],
  ])("of %j is %j", (usage, expected) => {
    expect(usageText(usage, (d) => `$${d}`)).toBe(expected);
  });
});
