// The chat view in the real desktop window under Xvfb, with the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and a seeded varnel-server: a message whose
// reply first reasons and searches the bank, then streams in several pieces; the conversation moves to
// its own route and is listed; after the window is closed and opened again it is still listed and
// reopens with the same transcript.
import { bankRequest } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type AiDesktop, openAiDesktop } from "../support/ai-desktop.js";

let desktop: AiDesktop;

const PAGE_HELPERS = `
  // The transcript as data: user bubbles, each turn's steps (kind badge and title), the responses.
  const transcript = () => [...document.querySelectorAll('[data-testid="chat-transcript"] article')].map((turn) => ({
    user: turn.querySelector(".whitespace-pre-wrap")?.textContent ?? null,
    steps: [...turn.querySelectorAll('section[aria-label="处理过程"] li[data-step-kind]')].map(
      (li) => li.dataset.stepKind + ":" + (li.querySelector("[data-step-title]")?.textContent ?? "")),
    response: turn.querySelector('[data-testid="chat-response"]')?.innerText.split("\\n")[0] ?? null,
  }));
`;

const inPage = <T = unknown>(statements: string) => desktop.inPage<T>(statements);
const waitFor = <T>(expression: string, ready: (value: T) => boolean, what: string) =>
  desktop.waitFor<T>(expression, ready, what);

beforeAll(async () => {
  desktop = await openAiDesktop({ name: "chat", pageHelpers: PAGE_HELPERS, apiKey: "sk-e2e-chat" });
  const text = (t: string) => ({
    type: "doc",
    content: [{ type: "paragraph", content: [{ type: "text", text: t }] }],
  });
  const seeded = await bankRequest(desktop.server.url, desktop.token, "POST", "/api/q/questions", {
    type: "short_answer",
    title: text("牛顿第一定律又叫什么？"),
    answer: text("惯性定律"),
    analysis: null,
    categoryId: null,
    difficulty: "easy",
    options: [],
  });
  if (seeded.status >= 300) throw new Error(`seeding failed with HTTP ${seeded.status}`);
}, 240_000);

afterAll(async () => {
  await desktop?.stop();
});

type TurnShape = { user: string | null; steps: string[]; response: string | null };

describe("the chat view in the desktop window", () => {
  it("streams a reply after a bank search and reopens the stored conversation after a restart", async () => {
    desktop.mock.enqueue(
      {
        chunks: [
          { reasoning: "先查一下题库" },
          { toolCall: { name: "search_questions", args: { search: "牛顿" } } },
        ],
      },
      {
        chunks: [{ text: "题库里有" }, { text: " 1 道" }, { text: "牛顿的题：" }, { text: "牛顿第一定律。" }],
        delayMs: 80,
        usage: { prompt_tokens: 1234, completion_tokens: 56 },
      },
    );
    await desktop.openNewChat();
    await desktop.sendMessage("题库里有牛顿的题吗？");
    const route = await waitFor<string>(
      `location.hash`,
      (hash) => /^#\/q\/chat\/chat-[0-9a-z]+-[0-9a-z]{6}$/.test(hash),
      "the conversation's own route",
    );
    const id = route.slice("#/q/chat/".length);
    // The reply streamed in pieces arrives whole, read back from the runtime on the new route.
    await waitFor<string | null>(
      `document.querySelector('[data-testid="chat-response"]')?.innerText ?? null`,
      (reply) => reply?.startsWith("题库里有 1 道牛顿的题：牛顿第一定律。") ?? false,
      "the reply",
    );
    const search = desktop.mock.chatRequests()[1]?.body as {
      messages?: { role: string; content?: unknown }[];
    };
    expect(JSON.stringify(search.messages)).toContain("牛顿第一定律又叫什么");
    await waitFor<boolean>(
      `[...document.querySelectorAll("nav a")].some((a) => a.getAttribute("href")?.endsWith("/q/chat/${id}"))`,
      Boolean,
      "the conversation in the sidebar",
    );
    await inPage(`document.querySelector('section[aria-label="处理过程"] button').click();`);
    const before = await waitFor<TurnShape[]>(
      `transcript()`,
      (turns) => (turns[0]?.steps.length ?? 0) > 0,
      "the expanded process",
    );
    expect(before).toEqual([
      {
        user: "题库里有牛顿的题吗？",
        steps: ["thinking:思考过程", expect.stringMatching(/^tool:/)],
        response: "题库里有 1 道牛顿的题：牛顿第一定律。",
      },
    ]);

    await desktop.reopen();
    await waitFor<boolean>(
      `[...document.querySelectorAll("nav a")].some((a) => a.getAttribute("href")?.endsWith("/q/chat/${id}"))`,
      Boolean,
      "the conversation listed after the restart",
    );
    await inPage(`location.hash = ${JSON.stringify(`#/q/chat/${id}`)};`);
    await waitFor<string | null>(
      `document.querySelector('[data-testid="chat-response"]')?.innerText ?? null`,
      (reply) => reply?.startsWith("题库里有 1 道牛顿的题：牛顿第一定律。") ?? false,
      "the reopened reply",
    );
    await inPage(`document.querySelector('section[aria-label="处理过程"] button').click();`);
    const after = await waitFor<TurnShape[]>(
      `transcript()`,
      (turns) => (turns[0]?.steps.length ?? 0) > 0,
      "the reopened process",
    );
    expect(after).toEqual(before);
  }, 300_000);

  it("offers the slash menu and stops a slow reply, which still moves to its own route", async () => {
    await desktop.openNewChat();
    await inPage(`setValue(document.querySelector('textarea[aria-label="消息"]'), "/");`);
    const entries = await waitFor<string[]>(
      `[...document.querySelectorAll('[role="listbox"][aria-label="技能与命令"] [role="option"]')].map((o) => o.textContent)`,
      (list) => list.length > 1,
      "the slash menu",
    );
    expect(entries[0]).toContain("/新对话");
    expect(entries.some((entry) => entry.includes("/格式化题目"))).toBe(true);

    desktop.mock.enqueue({
      chunks: Array.from({ length: 40 }, (_, i) => ({ text: `第${i + 1}段。` })),
      delayMs: 400,
    });
    await desktop.sendMessage("慢慢说");
    await waitFor<string | null>(
      `document.querySelector('[data-testid="chat-response"]')?.innerText ?? null`,
      (reply) => reply?.startsWith("第1段。") ?? false,
      "the first pieces",
    );
    await inPage(`document.querySelector('button[aria-label="停止生成"]').click();`);
    await waitFor<string>(
      `location.hash`,
      (hash) => /^#\/q\/chat\/chat-/.test(hash),
      "the stopped conversation's own route",
    );
    const stopped = await waitFor<string | null>(
      `document.querySelector('[data-testid="chat-response"]')?.innerText ?? null`,
      (reply) => reply?.startsWith("第1段。") ?? false,
      "the stopped reply read back",
    );
    expect(stopped).not.toContain("第40段。");
  }, 300_000);
});
