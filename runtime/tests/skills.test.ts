// Skills over the line protocol: paragraphs to chunks, the model's questions to checked drafts,
// progress and completion events, options, cancel and failure.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer, type MockRequest } from "./fixtures/mock-model";
import { type EventLine, makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const mock = new MockModelServer();
let runtime: RuntimeProcess;

const userText = (request: MockRequest): string =>
  JSON.stringify(
    (request.body.messages as Array<{ role: string; content: unknown }>).filter(
      (message) => message.role === "user",
    ),
  );
const systemText = (request: MockRequest): string =>
  JSON.stringify(
    (request.body.messages as Array<{ role: string; content: unknown }>).filter(
      (message) => message.role !== "user",
    ),
  );

const reply = (questions: unknown[]) => ({
  chunks: [{ text: `\`\`\`json\n${JSON.stringify({ questions })}\n\`\`\`` }],
});

async function runUntilEnd(
  runId: string,
  capabilityId: string,
  input: Record<string, unknown>,
): Promise<EventLine[]> {
  await runtime.call("runSkill", { runId, capabilityId, input });
  await runtime.waitForEvent(
    (event) => event.runId === runId && /^skill\/(completed|failed|cancelled)$/.test(event.type),
  );
  return runtime.eventsOf("runId", runId);
}

beforeAll(async () => {
  await mock.start();
  runtime = new RuntimeProcess(makeConfigDir(mock.url));
  await runtime.call("setCredential", { provider: "deepseek", apiKey: "sk-test" });
});
afterAll(async () => {
  await runtime.stop();
  await mock.stop();
});

describe("capabilities", () => {
  it("offers the question-formatting skill and a generate skill", async () => {
    const { capabilities } = await runtime.call<{ capabilities: Array<Record<string, unknown>> }>(
      "listCapabilities",
    );
    expect(capabilities.find((entry) => entry.id === "format_questions")).toMatchObject({
      title: "格式化题目",
      result: "drafts",
      modelInvocable: true,
    });
    expect(capabilities.some((entry) => entry.options === "generate")).toBe(true);
  });
});

describe("runSkill", () => {
  it("formats questions chunk by chunk into drafts with issues and sources", async () => {
    const text = [
      "1. 中国的首都是（ ）\nA. 上海\nB. 北京",
      "2. 地球绕什么转？\nA. 太阳\nB. 月亮",
      "3. 简述光合作用。",
    ].join("\n\n");
    mock.enqueue(
      (request) => {
        expect(userText(request)).toContain("[#0]");
        expect(userText(request)).not.toContain("[#2]");
        return reply([
          {
            type: "single_choice",
            title: "中国的首都是（ ）",
            options: [
              { label: "A", text: "上海" },
              { label: "B", text: "北京", isAnswer: true },
            ],
            paragraphs: [0, 0],
          },
          {
            type: "single_choice",
            title: "地球绕什么转？",
            options: [
              { label: "A", text: "太阳" },
              { label: "B", text: "月亮" },
            ],
            paragraphs: [1, 1],
          },
        ]);
      },
      (request) => {
        expect(userText(request)).toContain("[#2] 3. 简述光合作用。");
        return reply([{ type: "essay", title: "简述光合作用。", paragraphs: [2, 2] }]);
      },
    );
    const events = await runUntilEnd("run-format", "format_questions", {
      documentName: "练习.txt",
      text,
      options: { questionsPerChunk: 2, instructions: "答案保留原文" },
    });
    expect(events[0]).toMatchObject({ type: "skill/started", capabilityId: "format_questions" });
    const progress = events.filter((event) => event.type === "skill/progress");
    expect(progress.map((event) => [event.done, event.total])).toEqual([
      [0, 2],
      [1, 2],
      [2, 2],
    ]);
    const completed = events.at(-1) as EventLine & {
      drafts: Array<{
        id: string;
        issues: Array<{ code: string; severity: string; path?: string }>;
        source: unknown;
      }>;
    };
    expect(completed.type).toBe("skill/completed");
    expect(completed.drafts).toHaveLength(3);
    expect(new Set(completed.drafts.map((draft) => draft.id)).size).toBe(3);
    expect(completed.drafts[0]?.issues).toEqual([]);
    expect(completed.drafts[0]?.source).toEqual({ documentName: "练习.txt", paragraphs: [0, 0], page: null });
    expect(completed.drafts[1]?.issues).toEqual([
      expect.objectContaining({ code: "missing_answer", severity: "error", path: "options" }),
    ]);
    expect(completed.drafts[2]?.issues.map((issue) => issue.code)).toContain("invalid_type");
    expect(String(completed.summary)).toContain("3");
    const prompts = mock.chatRequests().slice(-2).map(systemText).join("");
    expect(prompts).toContain("答案保留原文");
    expect(prompts).toContain("最多有 2 道题");
  });

  it("uses the chosen model and generate options, and reports pages", async () => {
    mock.enqueue((request) => {
      expect(request.body.model).toBe("deepseek-v4-pro");
      const system = systemText(request);
      expect(system).toContain("最多出 3 道题");
      expect(system).toContain("hard");
      expect(system).toContain("fill_in_the_blank");
      return reply([
        { type: "fill_in_the_blank", title: "光合作用发生在____中。", answer: "叶绿体", paragraphs: [1, 1] },
      ]);
    });
    const events = await runUntilEnd("run-generate", "generate_questions", {
      documentName: "讲义",
      text: "第一页的内容。\f光合作用发生在叶绿体中。",
      options: {
        model: "deepseek/deepseek-v4-pro",
        difficulty: "hard",
        questionTypes: ["fill_in_the_blank"],
        questionsPerChunk: 3,
      },
    });
    const completed = events.at(-1) as EventLine & {
      drafts: Array<{ source: { page: number | null; paragraphs: number[] }; issues: unknown[] }>;
    };
    expect(completed.drafts[0]?.source).toMatchObject({ page: 2, paragraphs: [1, 1] });
    expect(completed.drafts[0]?.issues).toEqual([]);
  });

  it.each([
    [{ runId: "run-a", capabilityId: "nope", input: { text: "x", options: {} } }, "bad_request"],
    [{ runId: "run-b", capabilityId: "format_questions", input: { text: "", options: {} } }, "bad_request"],
    [
      {
        runId: "run-c",
        capabilityId: "format_questions",
        input: { text: "x", options: { model: "openai/gpt-x" } },
      },
      "bad_request",
    ],
  ])("refuses %j", async (params, code) => {
    expect((await runtime.send("runSkill", params)).error?.code).toBe(code);
  });

  it("cancels a run and keeps the drafts so far", async () => {
    mock.enqueue({ ...reply([{ type: "short_answer", title: "慢题", answer: "答" }]), delayMs: 3000 });
    const requestsBefore = mock.chatRequests().length;
    await runtime.call("runSkill", {
      runId: "run-cancel",
      capabilityId: "format_questions",
      input: { documentName: "x", text: "1. 慢题", options: {} },
    });
    await runtime.waitForEvent((event) => event.runId === "run-cancel" && event.type === "skill/progress");
    while (mock.chatRequests().length === requestsBefore)
      await new Promise((resolve) => setTimeout(resolve, 10));
    expect(await runtime.call("skillCancel", { runId: "run-cancel" })).toEqual({ cancelled: true });
    const cancelled = await runtime.waitForEvent(
      (event) => event.runId === "run-cancel" && event.type === "skill/cancelled",
    );
    expect(cancelled.drafts).toEqual([]);
  });

  it("fails a run whose model call fails or whose reply is not JSON", async () => {
    mock.enqueue({ status: 400, body: JSON.stringify({ error: { message: "quota" } }) });
    const failed = (
      await runUntilEnd("run-fail", "format_questions", { documentName: "x", text: "1. 题", options: {} })
    ).at(-1);
    expect(failed?.type).toBe("skill/failed");
    mock.enqueue({ chunks: [{ text: "我不会输出 JSON" }] });
    const garbled = (
      await runUntilEnd("run-garbled", "format_questions", { documentName: "x", text: "1. 题", options: {} })
    ).at(-1);
    expect(garbled).toMatchObject({
      type: "skill/failed",
      error: { message: expect.stringContaining("JSON") },
    });
  });

  it("warns about a failed chunk and completes with the drafts of the others", async () => {
    mock.enqueue(
      { status: 400, body: JSON.stringify({ error: { message: "chunk failed" } }) },
      reply([{ type: "short_answer", title: "二", answer: "乙" }]),
    );
    const events = await runUntilEnd("run-partial", "format_questions", {
      documentName: "x",
      text: "1. 一\n\n2. 二",
      options: { questionsPerChunk: 1 },
    });
    const warning = events.find((event) => event.type === "skill/progress" && event.level === "warn");
    expect(warning).toMatchObject({ done: 1, total: 2 });
    expect(events.at(-1)).toMatchObject({
      type: "skill/completed",
      drafts: [expect.objectContaining({ id: "d1" })],
    });
  });

  it("lets the model start the formatting skill and gives it only a summary", async () => {
    mock.enqueue(
      { chunks: [{ toolCall: { name: "format_questions", args: { text: "1. 一加一等于几？ 答案：2" } } }] },
      reply([{ type: "short_answer", title: "一加一等于几？", answer: "2" }]),
      { chunks: [{ text: "已交给你审核。" }] },
    );
    const before = runtime.events.length;
    await runtime.call("chat", {
      chatId: "chat-skill",
      message: "把这段整理成题目：1. 一加一等于几？ 答案：2",
    });
    const done = await runtime.waitForEvent(
      (event) => event.chatId === "chat-skill" && event.type === "chat/tool-completed",
    );
    expect(done.ok).toBe(true);
    expect(String(done.result)).toContain("1 道候选题");
    expect(String(done.result)).not.toContain("一加一");
    const started = runtime.events.slice(before).find((event) => event.type === "skill/started");
    expect(started?.chatId).toBeUndefined();
    await runtime.waitForEvent((event) => event.runId === started?.runId && event.type === "skill/completed");
  });

  it("wrote nothing but protocol lines to standard output", () => {
    expect(runtime.strayLines).toEqual([]);
  });
});
