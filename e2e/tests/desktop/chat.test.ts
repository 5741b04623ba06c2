// The chat view in the real desktop window under Xvfb, with the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and a seeded varnel-server: a message whose
// reply first reasons and searches the bank, then streams in several pieces; the conversation moves to
// its own route and is listed; after the window is closed and opened again it is still listed and
// reopens with the same transcript.
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sleep } from "@varnel/test-support/processes";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer } from "../../../runtime/tests/fixtures/mock-model.js";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";
import { repoRoot } from "../support/paths.js";

const entry = `${repoRoot}resources/sidecar/index.mjs`;

let server: RunningServer;
let mock: MockModelServer;
let win: DesktopWindow | null = null;
let scratch: string;
let configDir: string;

const PAGE_HELPERS = `
  const button = (text, root = document) =>
    [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text) ?? null;
  const labelled = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text);
    return label ? document.getElementById(label.htmlFor) : null;
  };
  const setValue = (field, value) => {
    const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    field.focus();
    Object.getOwnPropertyDescriptor(proto, "value").set.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // The transcript as data: user bubbles, each turn's steps (kind badge and title), the responses.
  const transcript = () => [...document.querySelectorAll('[data-testid="chat-transcript"] article')].map((turn) => ({
    user: turn.querySelector(".whitespace-pre-wrap")?.textContent ?? null,
    steps: [...turn.querySelectorAll('section[aria-label="处理过程"] li[data-step-kind]')].map(
      (li) => li.dataset.stepKind + ":" + (li.querySelector("[data-step-title]")?.textContent ?? "")),
    response: turn.querySelector('[data-testid="chat-response"]')?.innerText.split("\\n")[0] ?? null,
  }));
`;

async function inPage<T = unknown>(statements: string): Promise<T> {
  if (!win) throw new Error("no window");
  return (await win.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${PAGE_HELPERS}
     Promise.resolve().then(async () => { ${statements} }).then(done, (error) => done({ thrown: String(error) }));`,
  )) as T;
}

async function waitFor<T>(expression: string, ready: (value: T) => boolean, what: string): Promise<T> {
  const deadline = Date.now() + 90_000;
  let last: unknown = null;
  for (;;) {
    try {
      last = await inPage<T>(`return ${expression};`);
      if (ready(last as T)) return last as T;
    } catch (error) {
      last = String(error);
    }
    if (Date.now() > deadline) throw new Error(`${what}: last seen ${JSON.stringify(last)}`);
    await sleep(250);
  }
}

async function runtime<T>(method: string, params: unknown = null): Promise<T> {
  const answer = await win?.invoke("ai_request", { method, params });
  if (!answer?.ok) throw new Error(`${method}: ${JSON.stringify(answer?.error)}`);
  return answer.value as T;
}

async function openSignedIn(): Promise<void> {
  win = await openDesktopWindow({
    VARNEL_SIDECAR_NODE: process.execPath,
    VARNEL_SIDECAR_ENTRY: entry,
    VARNEL_PI_CONFIG_DIR: configDir,
  });
  await waitFor<boolean>(`labelled("用户名或邮箱") !== null`, Boolean, "the sign-in page");
  await inPage(
    `document.querySelector("details summary").click();
     setValue(labelled("服务器地址"), ${JSON.stringify(server.url)});
     button("保存").click();`,
  );
  await waitFor<string | null>(
    `localStorage.getItem("varnel.desktop.baseUrl")`,
    (address) => address === server.url,
    "the saved server address",
  );
  await inPage(
    `setValue(labelled("用户名或邮箱"), ${JSON.stringify(ADMIN.username)});
     setValue(labelled("密码"), ${JSON.stringify(ADMIN.password)});
     button("登录").click();`,
  );
  await waitFor<boolean>(`location.hash.startsWith("#/dashboard")`, Boolean, "the dashboard");
}

beforeAll(async () => {
  if (!existsSync(entry)) throw new Error(`${entry} is missing: run pnpm sidecar:build first`);
  mock = new MockModelServer();
  await mock.start();
  server = await startServer();
  const token = await signIn(server.url);
  const text = (t: string) => ({
    type: "doc",
    content: [{ type: "paragraph", content: [{ type: "text", text: t }] }],
  });
  const seeded = await bankRequest(server.url, token, "POST", "/api/q/questions", {
    type: "short_answer",
    title: text("牛顿第一定律又叫什么？"),
    answer: text("惯性定律"),
    analysis: null,
    categoryId: null,
    difficulty: "easy",
    options: [],
  });
  if (seeded.status >= 300) throw new Error(`seeding failed with HTTP ${seeded.status}`);
  scratch = mkdtempSync(join(tmpdir(), "varnel-chat-"));
  configDir = join(scratch, "pi");
  mkdirSync(configDir);
  writeFileSync(
    join(configDir, "models.json"),
    JSON.stringify({ providers: { deepseek: { baseUrl: mock.url } } }),
  );
  await openSignedIn();
  await runtime("setCredential", { provider: "deepseek", apiKey: "sk-e2e-chat" });
  await runtime("setDefaultModel", { provider: "deepseek", model: "deepseek-v4-flash" });
}, 240_000);

afterAll(async () => {
  await win?.stop();
  await server?.stop();
  await mock?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

type TurnShape = { user: string | null; steps: string[]; response: string | null };

describe("the chat view in the desktop window", () => {
  it("streams a reply after a bank search and reopens the stored conversation after a restart", async () => {
    mock.enqueue(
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
    await inPage(`location.hash = "#/q/chat";`);
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="消息"]')?.disabled === false`,
      Boolean,
      "a composer that can send",
    );
    await inPage(
      `setValue(document.querySelector('textarea[aria-label="消息"]'), "题库里有牛顿的题吗？");
       document.querySelector('button[aria-label="发送"]').click();`,
    );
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
    const search = mock.chatRequests()[1]?.body as { messages?: { role: string; content?: unknown }[] };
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

    await win?.stop();
    win = null;
    await openSignedIn();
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
    await inPage(`location.hash = "#/q/chat";`);
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="消息"]')?.disabled === false && !document.querySelector('[data-testid="chat-response"]')`,
      Boolean,
      "a new conversation",
    );
    await inPage(`setValue(document.querySelector('textarea[aria-label="消息"]'), "/");`);
    const entries = await waitFor<string[]>(
      `[...document.querySelectorAll('[role="listbox"][aria-label="技能与命令"] [role="option"]')].map((o) => o.textContent)`,
      (list) => list.length > 1,
      "the slash menu",
    );
    expect(entries[0]).toContain("/新对话");
    expect(entries.some((entry) => entry.includes("/格式化题目"))).toBe(true);

    mock.enqueue({
      chunks: Array.from({ length: 40 }, (_, i) => ({ text: `第${i + 1}段。` })),
      delayMs: 400,
    });
    await inPage(
      `setValue(document.querySelector('textarea[aria-label="消息"]'), "慢慢说");
       document.querySelector('button[aria-label="发送"]').click();`,
    );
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
