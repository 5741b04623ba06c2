// Chats over the line protocol against the scripted model: streamed events in order, tools in
// the working folder, cancel, failures, and conversations that survive a restart.
import {
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer } from "./fixtures/mock-model";
import { type EventLine, makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const mock = new MockModelServer();
let configDir: string;
let runtime: RuntimeProcess;
const marker = join(tmpdir(), `varnel-chat-bang-${process.pid}`);
// setCredential refuses keys starting with "!", but one stored earlier (or by hand) must still
// be sent as text and never run.
const KEY = `!touch ${marker}`;

async function chatUntilEnd(
  chatId: string,
  message: string,
  extra: Record<string, unknown> = {},
): Promise<EventLine[]> {
  const events = await runtime.chatUntilEnd(chatId, message, extra);
  return events.filter((event) => event.type.startsWith("chat/"));
}

beforeAll(async () => {
  await mock.start();
  configDir = makeConfigDir(mock.url);
  writeFileSync(join(configDir, "auth.json"), JSON.stringify({ deepseek: { type: "api_key", key: KEY } }), {
    mode: 0o600,
  });
  runtime = new RuntimeProcess(configDir);
});
afterAll(async () => {
  await runtime.stop();
  await mock.stop();
});

describe("chat", () => {
  it("streams reasoning and text, completes with usage and stats, then titles the conversation", async () => {
    mock.enqueue({
      chunks: [{ reasoning: "先想" }, { reasoning: "一想" }, { text: "北京" }, { text: "是首都。" }],
      usage: { prompt_tokens: 321, completion_tokens: 12 },
    });
    const events = await chatUntilEnd("chat-basic", "中国的首都是哪里？\n第二行");
    const types = events.map((event) => event.type);
    expect(types[0]).toBe("chat/started");
    expect(types.filter((type) => type === "chat/thinking")).toHaveLength(2);
    expect(types.indexOf("chat/thinking")).toBeLessThan(types.indexOf("chat/delta"));
    expect(
      events
        .filter((event) => event.type === "chat/delta")
        .map((event) => event.text)
        .join(""),
    ).toBe("北京是首都。");
    const completed = events.find((event) => event.type === "chat/completed");
    expect(completed).toMatchObject({ text: "北京是首都。", usage: { inputTokens: 321, outputTokens: 12 } });
    expect(completed?.stats).toMatchObject({ tokens: { total: 333 }, toolCalls: 0 });
    expect(events[0]?.model).toBe("deepseek/deepseek-v4-flash");
    const titled = await runtime.waitForEvent(
      (event) => event.type === "conversation/titled" && event.chatId === "chat-basic",
    );
    expect(titled.title).toBe("中国的首都是哪里？");
    const { conversations } = await runtime.call<{
      conversations: Array<{ id: string; title: string; preview: string }>;
    }>("listConversations");
    expect(conversations.find((entry) => entry.id === "chat-basic")).toMatchObject({
      title: "中国的首都是哪里？",
      preview: "北京是首都。",
    });
  });

  it("sends the stored key exactly as pasted and never runs it", () => {
    const request = mock.chatRequests()[0];
    expect(request?.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(existsSync(marker)).toBe(false);
  });

  it("sends the earlier turns with the next message", async () => {
    mock.enqueue({ chunks: [{ text: "好的" }] });
    await chatUntilEnd("chat-basic", "再说一遍");
    const messages = mock.chatRequests().at(-1)?.body.messages as Array<{ role: string; content: unknown }>;
    expect(messages.filter((message) => message.role === "user")).toHaveLength(2);
    expect(JSON.stringify(messages)).toContain("北京是首都。");
  });

  it("runs file tools in the temporary working folder and reports them in order", async () => {
    mock.enqueue(
      {
        chunks: [
          { text: "我来写。" },
          { toolCall: { name: "write", args: { path: "notes/today.md", content: "- 第一条" } } },
        ],
      },
      { chunks: [{ toolCall: { name: "read", args: { path: "notes/today.md" } } }] },
      { chunks: [{ text: "写好了。" }] },
    );
    const events = await chatUntilEnd("chat-files", "帮我写笔记");
    const workDir = join(configDir, "varnel", "workspace");
    expect(readFileSync(join(workDir, "notes/today.md"), "utf8")).toBe("- 第一条");
    expect(statSync(workDir).mode & 0o777).toBe(0o700);
    const sequence = events.map((event) =>
      event.type.startsWith("chat/tool") ? `${event.type}:${event.toolName ?? ""}` : event.type,
    );
    expect(sequence.filter((entry) => entry !== "chat/delta")).toEqual([
      "chat/started",
      "chat/tool-started:write",
      "chat/tool-completed:",
      "chat/tool-started:read",
      "chat/tool-completed:",
      "chat/completed",
    ]);
    const readDone = events.filter((event) => event.type === "chat/tool-completed")[1];
    expect(readDone).toMatchObject({ ok: true, result: "- 第一条" });
    expect(typeof readDone?.durationMs).toBe("number");
    expect(events.find((event) => event.type === "chat/completed")?.text).toBe("写好了。");
  });

  it("refuses file-tool paths that leave the working folder", async () => {
    const workDir = join(configDir, "varnel", "workspace");
    const outside = join(configDir, "..", "outside");
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, "secret.txt"), "secret");
    symlinkSync(outside, join(workDir, "link-dir"));
    symlinkSync(join(outside, "secret.txt"), join(workDir, "link-file.txt"));
    symlinkSync(join(outside, "new.txt"), join(workDir, "dangling.txt"));
    const attempts: Array<[string, Record<string, unknown>]> = [
      ["read", { path: "../../outside/secret.txt" }],
      ["read", { path: join(outside, "secret.txt") }],
      ["read", { path: "/etc/passwd" }],
      ["read", { path: "link-dir/secret.txt" }],
      ["read", { path: "link-file.txt" }],
      ["write", { path: "link-dir/planted.txt", content: "x" }],
      ["write", { path: "dangling.txt", content: "x" }],
      ["write", { path: "../auth.json", content: "{}" }],
      ["delete", { path: "../../outside/secret.txt" }],
      ["edit", { path: "link-file.txt", oldText: "secret", newText: "gone" }],
      ["list_files", { path: ".." }],
    ];
    mock.enqueue(
      { chunks: attempts.map(([name, args]) => ({ toolCall: { name, args } })) },
      { chunks: [{ text: "都被拒绝了。" }] },
    );
    const events = await chatUntilEnd("chat-escape", "试试越界");
    const results = events.filter((event) => event.type === "chat/tool-completed");
    expect(results).toHaveLength(attempts.length);
    for (const result of results) {
      expect(result.ok).toBe(false);
      expect(String(result.result)).toContain("超出了工作目录");
    }
    expect(readFileSync(join(outside, "secret.txt"), "utf8")).toBe("secret");
    expect(existsSync(join(outside, "planted.txt"))).toBe(false);
    expect(existsSync(join(outside, "new.txt"))).toBe(false);
    expect(JSON.parse(readFileSync(join(configDir, "auth.json"), "utf8")).deepseek.key).toBe(KEY);
  });

  it("stops a reply's tool calls at the limit and lets the model answer", async () => {
    mock.enqueue(
      { chunks: Array.from({ length: 41 }, () => ({ toolCall: { name: "list_files", args: {} } })) },
      { chunks: [{ text: "够了" }] },
    );
    const events = await chatUntilEnd("chat-loop", "一直列目录");
    const results = events.filter((event) => event.type === "chat/tool-completed");
    expect(results.slice(0, 40).every((event) => event.ok)).toBe(true);
    expect(results[40]).toMatchObject({ ok: false, result: expect.stringContaining("上限") });
    expect(events.at(-1)).toMatchObject({ type: "chat/completed", text: "够了" });
  });

  it("cancels a slow reply", async () => {
    mock.enqueue({
      chunks: Array.from({ length: 50 }, (_, index) => ({ text: `第${index}段` })),
      delayMs: 100,
    });
    await runtime.call("chat", { chatId: "chat-cancel", message: "讲个长故事" });
    await runtime.waitForEvent((event) => event.chatId === "chat-cancel" && event.type === "chat/delta");
    expect(await runtime.call("chatCancel", { chatId: "chat-cancel" })).toEqual({ cancelled: true });
    await runtime.waitForEvent((event) => event.chatId === "chat-cancel" && event.type === "chat/cancelled");
    const events = runtime.eventsOf("chatId", "chat-cancel");
    expect(events.some((event) => event.type === "chat/completed" || event.type === "chat/failed")).toBe(
      false,
    );
    expect(await runtime.call("chatCancel", { chatId: "chat-cancel" })).toEqual({ cancelled: false });
  });

  it("reports a provider failure as chat/failed and refuses a second chat on a busy id", async () => {
    mock.enqueue({ status: 400, body: JSON.stringify({ error: { message: "bad model request" } }) });
    const events = await chatUntilEnd("chat-fail", "会失败");
    const failed = events.find((event) => event.type === "chat/failed");
    expect((failed?.error as { message?: string } | undefined)?.message).toMatch(/400|bad model request/);

    mock.enqueue({ chunks: [{ text: "慢" }, { text: "慢" }], delayMs: 300 });
    await runtime.call("chat", { chatId: "chat-busy", message: "一" });
    const second = await runtime.send("chat", { chatId: "chat-busy", message: "二" });
    expect(second.error?.code).toBe("bad_request");
    await runtime.waitForEvent((event) => event.chatId === "chat-busy" && event.type === "chat/completed");
  });

  it.each([
    [{ chatId: "../escape", message: "x" }],
    [{ chatId: "chat-x", message: "" }],
    [{ chatId: "chat-x", message: "x", knowledge: { baseUrl: "file:///etc", token: "t" } }],
    [{ chatId: "chat-x", message: "x", projectId: "no-such-project" }],
    [{ chatId: "chat-x", message: "长".repeat(200_001) }],
  ])("rejects bad chat params %#", async (params) => {
    expect((await runtime.send("chat", params)).error?.code).toBe("bad_request");
  });

  it("keeps a new conversation and its first message when the runtime is killed mid-reply", async () => {
    mock.enqueue({ chunks: Array.from({ length: 50 }, () => ({ text: "慢慢说" })), delayMs: 200 });
    await runtime.call("chat", { chatId: "chat-crash", message: "崩溃前的问题\n细节" });
    await runtime.waitForEvent((event) => event.type === "chat/delta" && event.chatId === "chat-crash");
    runtime.child.kill("SIGKILL");
    await runtime.exited;
    runtime = new RuntimeProcess(configDir);
    const { conversations } = await runtime.call<{ conversations: Array<{ id: string; title: string }> }>(
      "listConversations",
    );
    expect(conversations.find((entry) => entry.id === "chat-crash")?.title).toBe("崩溃前的问题");
    const opened = await runtime.call<{ items: Array<Record<string, unknown>> }>("openConversation", {
      id: "chat-crash",
    });
    expect(opened.items).toEqual([
      expect.objectContaining({ kind: "message", role: "user", text: "崩溃前的问题\n细节" }),
    ]);
    mock.enqueue({ chunks: [{ text: "接着回答" }] });
    const events = await chatUntilEnd("chat-crash", "还在吗？");
    expect(events.at(-1)).toMatchObject({ type: "chat/completed", text: "接着回答" });
  });

  it("reopens conversations after a restart, archives and deletes them", async () => {
    await runtime.stop();
    runtime = new RuntimeProcess(configDir);
    const opened = await runtime.call<{
      items: Array<Record<string, unknown>>;
      stats: Record<string, unknown>;
      projectId: unknown;
    }>("openConversation", { id: "chat-files" });
    expect(opened.projectId).toBeNull();
    expect(
      opened.items.map((item) => (item.kind === "message" ? `${item.role}` : `tool:${item.toolName}`)),
    ).toEqual(["user", "assistant", "tool:write", "tool:read", "assistant"]);
    const write = opened.items.find((item) => item.toolName === "write");
    expect(write).toMatchObject({ title: "写入文件", isError: false });
    expect(JSON.parse(String(write?.args))).toEqual({ path: "notes/today.md", content: "- 第一条" });
    expect(opened.stats).toMatchObject({ toolCalls: 2 });
    const basic = await runtime.call<{ items: Array<Record<string, unknown>> }>("openConversation", {
      id: "chat-basic",
    });
    expect(basic.items[1]).toMatchObject({
      kind: "message",
      role: "assistant",
      text: "北京是首都。",
      thinking: "先想一想",
    });
    const stored = readFileSync(join(configDir, "sessions", "chat-basic.json"), "utf8");
    expect(statSync(join(configDir, "sessions", "chat-basic.json")).mode & 0o777).toBe(0o600);
    expect(stored).not.toContain(KEY);

    await runtime.call("setConversationArchived", { id: "chat-basic", archived: true });
    const listed = await runtime.call<{ conversations: Array<{ id: string; archived?: boolean }> }>(
      "listConversations",
    );
    expect(listed.conversations.find((entry) => entry.id === "chat-basic")?.archived).toBe(true);
    expect(await runtime.call("deleteConversation", { id: "chat-basic" })).toEqual({ deleted: true });
    expect(await runtime.call("deleteConversation", { id: "chat-basic" })).toEqual({ deleted: false });
    expect((await runtime.send("openConversation", { id: "chat-basic" })).ok).toBe(false);
  });

  it("keeps an unreadable conversation file aside instead of overwriting it", async () => {
    const sessions = join(configDir, "sessions");
    writeFileSync(join(sessions, "chat-broken.json"), "{ not json");
    const { conversations } = await runtime.call<{ conversations: Array<{ id: string }> }>(
      "listConversations",
    );
    expect(conversations.some((entry) => entry.id === "chat-broken")).toBe(false);
    mock.enqueue({ chunks: [{ text: "新的" }] });
    await chatUntilEnd("chat-broken", "重新开始");
    const kept = readdirSync(sessions).filter((name) => name.startsWith("chat-broken.json.unreadable-"));
    expect(kept).toHaveLength(1);
    expect(readFileSync(join(sessions, kept[0] ?? ""), "utf8")).toBe("{ not json");
  });

  it("wrote nothing but protocol lines to standard output", () => {
    expect(runtime.strayLines).toEqual([]);
  });
});
