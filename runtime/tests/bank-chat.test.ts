// A chat whose model reads the bank through a running varnel-server with the user's token and
// then proposes a question: the events in order, the usage, and the bank left unchanged.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer } from "./fixtures/mock-model";
import { makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const mock = new MockModelServer();
let bank: RunningServer;
let token = "";
let runtime: RuntimeProcess;
let questionId = "";
let categoryId = "";

/** A bank call with the admin's token; a refusal (a missing route too) fails the test with the answer. */
async function bankCall(method: string, path: string, body: unknown): Promise<unknown> {
  const response = await fetch(`${bank.url}${path}`, {
    method,
    headers: {
      authorization: `Bearer ${token}`,
      accept: "application/json",
      "content-type": "application/json",
    },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path} answered HTTP ${response.status}: ${text}`);
  return JSON.parse(text);
}

beforeAll(async () => {
  bank = await startServer();
  token = await signIn(bank.url);
  categoryId = ((await bankCall("POST", "/api/q/categories", { name: "力学" })) as { id: string }).id;
  const question = await bankCall("POST", "/api/q/questions", {
    type: "single_choice",
    title: doc("牛顿第一定律又叫什么？"),
    answer: null,
    analysis: null,
    categoryId,
    difficulty: "easy",
    options: [
      { label: "A", value: doc("惯性定律"), isAnswer: true },
      { label: "B", value: doc("万有引力定律"), isAnswer: false },
    ],
  });
  questionId = (question as { id: string }).id;
  await mock.start();
  runtime = new RuntimeProcess(makeConfigDir(mock.url));
  await runtime.call("setCredential", { provider: "deepseek", apiKey: "sk-test" });
}, 60_000);

afterAll(async () => {
  await runtime?.stop();
  await mock.stop().catch(() => {});
  await bank?.stop();
});

describe("chat with the question bank", () => {
  it("searches the bank, proposes a question, and reports usage, without writing to the bank", async () => {
    mock.enqueue(
      {
        chunks: [
          { reasoning: "先查题库" },
          { toolCall: { name: "search_questions", args: { search: "牛顿" } } },
          { toolCall: { name: "bank_overview", args: {} } },
        ],
      },
      {
        chunks: [
          { text: "找到了，我来提议一道新题。" },
          {
            toolCall: {
              name: "propose_questions",
              args: {
                questions: [
                  {
                    type: "single_choice",
                    title: "牛顿第二定律的表达式是？",
                    options: [
                      { label: "A", text: "F=ma", isAnswer: true },
                      { label: "B", text: "E=mc²" },
                    ],
                  },
                ],
                categoryId,
                difficulty: "medium",
                reason: "补充同一知识点",
              },
            },
          },
          { toolCall: { name: "propose_question_update", args: { questionId, difficulty: "hard" } } },
        ],
      },
      { chunks: [{ text: "已生成提议，请确认。" }], usage: { prompt_tokens: 500, completion_tokens: 30 } },
    );
    await runtime.call("chat", {
      chatId: "chat-bank",
      message: "题库里有牛顿的题吗？再出一道",
      knowledge: { baseUrl: bank.url, token },
    });
    await runtime.waitForEvent(
      (event) => event.chatId === "chat-bank" && /^chat\/(completed|failed)$/.test(event.type),
    );
    // The title follows the completion line and may arrive in a later read.
    await runtime.waitForEvent(
      (event) => event.chatId === "chat-bank" && event.type === "conversation/titled",
    );
    const events = runtime.eventsOf("chatId", "chat-bank");
    const sequence = events
      .filter((event) => event.type !== "chat/delta" && event.type !== "chat/thinking")
      .map((event) => (event.type === "chat/tool-started" ? `${event.type}:${event.toolName}` : event.type));
    expect(sequence).toEqual([
      "chat/started",
      "chat/tool-started:search_questions",
      "chat/tool-completed",
      "chat/tool-started:bank_overview",
      "chat/tool-completed",
      "chat/tool-started:propose_questions",
      "question/proposed",
      "chat/tool-completed",
      "chat/tool-started:propose_question_update",
      "question/update-proposed",
      "chat/tool-completed",
      "chat/completed",
      "conversation/titled",
    ]);
    const [searchDone, overviewDone, proposeDone, updateDone] = events.filter(
      (event) => event.type === "chat/tool-completed",
    );
    expect(JSON.parse(String(overviewDone?.result))).toMatchObject({
      questionTotal: 1,
      byType: { single_choice: 1 },
      categories: 1,
    });
    expect(updateDone?.ok).toBe(true);
    const update = events.find((event) => event.type === "question/update-proposed") as unknown as {
      proposal: Record<string, unknown>;
    };
    expect(update.proposal).toMatchObject({
      questionId,
      title: "牛顿第一定律又叫什么？",
      before: { categoryId, difficulty: "easy" },
      after: { categoryId, difficulty: "hard" },
    });
    expect(update.proposal.content).toBeUndefined();
    expect(searchDone?.ok).toBe(true);
    const found = JSON.parse(String(searchDone?.result)) as {
      total: number;
      questions: Array<{ id: string; title: string }>;
    };
    expect(found.total).toBe(1);
    expect(found.questions[0]).toMatchObject({ id: questionId, title: "牛顿第一定律又叫什么？" });

    const proposed = events.find((event) => event.type === "question/proposed") as unknown as {
      proposal: Record<string, unknown>;
    };
    expect(proposed.proposal).toMatchObject({
      question: { type: "single_choice", title: "牛顿第二定律的表达式是？" },
      categoryId,
      difficulty: "medium",
      reason: "补充同一知识点",
    });
    expect(String(proposed.proposal.id)).toMatch(/^prop-/);
    expect(proposeDone).toMatchObject({ ok: true });
    expect(String(proposeDone?.result).split("\n")).toHaveLength(1);

    const completed = events.find((event) => event.type === "chat/completed");
    expect(completed).toMatchObject({
      text: "已生成提议，请确认。",
      usage: { inputTokens: 700, outputTokens: 70 },
    });
    expect(completed?.stats).toMatchObject({ toolCalls: 4 });

    const list = await bankCall("POST", "/api/q/questions/list", { page: 1, pageSize: 10 });
    expect((list as { total: number }).total).toBe(1);
    const stored = readFileSync(join(runtime.configDir, "sessions", "chat-bank.json"), "utf8");
    expect(stored).not.toContain(token);
    expect(runtime.stderr.join("")).not.toContain(token);
    expect(runtime.strayLines).toEqual([]);
  });
});
