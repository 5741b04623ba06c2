// The AI settings and the project file panel in the real desktop window under Xvfb, with the bundled
// AI runtime as the host's child and its DeepSeek provider pointed at the scripted mock model: a key
// saved and the default model set on the AI tab (the key never reaching the page's storage), a text
// file of a project previewed, a project deleted, archived records restored or deleted, the usage of
// chats run through the runtime shown on the usage tab, and axe on each of these screens.
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { sleep } from "@varnel/test-support/processes";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type AiDesktop, openAiDesktop } from "../support/ai-desktop.js";

const KEY = "sk-e2e-never-stored-in-page-4711";
const require = createRequire(import.meta.url);
// axe-core as @axe-core/playwright uses it, run inside the WebKit page by the driver.
const AXE_SOURCE = readFileSync(
  require.resolve("axe-core/axe.min.js", { paths: [dirname(require.resolve("@axe-core/playwright"))] }),
  "utf8",
);

let desktop: AiDesktop;

const PAGE_HELPERS = `
  const text = (selector) => document.querySelector(selector)?.textContent ?? null;
`;

const inPage = <T = unknown>(statements: string) => desktop.inPage<T>(statements);
const waitFor = <T>(expression: string, ready: (value: T) => boolean, what: string) =>
  desktop.waitFor<T>(expression, ready, what);
const runtime = <T>(method: string, params: unknown = null) => desktop.runtime<T>(method, params);

async function go(hash: string): Promise<void> {
  await inPage(`location.hash = ${JSON.stringify(hash)};`);
}

beforeAll(async () => {
  desktop = await openAiDesktop({ name: "ai-settings", pageHelpers: PAGE_HELPERS, patienceMs: 60_000 });
}, 180_000);

afterAll(async () => {
  await desktop?.stop();
});

describe("AI settings in the desktop window", () => {
  it("saves a provider key and sets the default model, keeping the key out of the page's storage", async () => {
    await go("#/settings?tab=ai");
    await waitFor<boolean>(
      `(await choiceValues(document.getElementById("ai-provider"))).includes("deepseek")`,
      Boolean,
      "the provider list",
    );
    await inPage(`await choose(document.getElementById("ai-provider"), "deepseek");`);

    // A key the runtime refuses is emptied from the field all the same.
    await inPage(
      `setValue(document.getElementById("ai-api-key"), "!echo refused");
       button("保存", document.querySelector('[data-testid="model-config"]')).click();`,
    );
    const refused = await waitFor<string | null>(
      `text('[data-testid="model-config-message"]')`,
      (message) => message?.startsWith("请求无效：") ?? false,
      "the refusal",
    );
    expect(refused).toContain("API key 不能以「!」开头");
    expect(await inPage(`return document.getElementById("ai-api-key").value;`)).toBe("");

    await inPage(
      `setValue(document.getElementById("ai-api-key"), ${JSON.stringify(KEY)});
       button("保存", document.querySelector('[data-testid="model-config"]')).click();`,
    );
    const saved = await waitFor<string | null>(
      `text('[data-testid="model-config-message"]')`,
      (message) => message?.includes("的 API key，现在可用") ?? false,
      "the saved-key message",
    );
    expect(saved).toMatch(/^已保存 .+ 的 API key，现在可用 \d+ 个模型。$/);

    const afterSave = await inPage<{ field: string; stored: string }>(
      `const dump = (storage) => Object.keys(storage).map((k) => k + "=" + storage.getItem(k)).join("\\n");
       return { field: document.getElementById("ai-api-key").value,
                stored: dump(localStorage) + "\\n" + dump(sessionStorage) };`,
    );
    expect(afterSave.field).toBe("");
    expect(afterSave.stored).not.toContain(KEY);
    // The runtime keeps it in the engine's own file, readable by the user only.
    expect(readFileSync(join(desktop.configDir, "auth.json"), "utf8")).toContain(KEY);
    expect(statSync(join(desktop.configDir, "auth.json")).mode & 0o777).toBe(0o600);

    await waitFor<boolean>(
      `(await choiceValues(document.getElementById("ai-model"))).includes("deepseek-v4-flash")`,
      Boolean,
      "the model list",
    );
    await inPage(
      `await choose(document.getElementById("ai-model"), "deepseek-v4-flash");
       button("设为默认").click();`,
    );
    await waitFor<string | null>(
      `text('[data-testid="model-config-message"]')`,
      (message) => message === "默认模型已设为 deepseek/deepseek-v4-flash。",
      "the default-model message",
    );
    await waitFor<string | null>(
      `text('[data-testid="current-default"]')`,
      (line) => line === "当前默认：deepseek/deepseek-v4-flash",
      "the current default line",
    );
    // The detection that follows reports the configured runtime.
    await waitFor<string | null>(
      `text('[data-testid="runtime-rows"]')`,
      (rows) => (rows?.includes("deepseek") ?? false) && (rows?.includes("运行中（PID") ?? false),
      "the runtime rows",
    );
    const providers = await runtime<{
      defaultProvider: string | null;
      defaultModel: string | null;
      providers: { id: string; configured: boolean }[];
    }>("listProviders");
    expect(providers).toMatchObject({ defaultProvider: "deepseek", defaultModel: "deepseek-v4-flash" });
    expect(providers.providers.find((p) => p.id === "deepseek")?.configured).toBe(true);
    expect(desktop.mock.chatRequests()).toEqual([]);
  }, 180_000);

  it("restarts the runtime from the AI tab and detects the new process", async () => {
    const pidShown = `(text('[data-testid="runtime-rows"]') ?? "").match(/运行中（PID (\\d+)）/)?.[1] ?? null`;
    await go("#/settings?tab=ai");
    const first = await waitFor<string | null>(pidShown, (pid) => pid !== null, "the running process");
    await waitFor<boolean>(`button("重启运行时")?.disabled === false`, Boolean, "the restart button");
    await inPage(`button("重启运行时").click();`);
    // The host stops the runtime and answers at once; the status read that follows starts a new one.
    await waitFor<string | null>(
      `text('[data-testid="runtime-rows"]')`,
      (rows) => rows?.includes("未启动（首次请求时自动启动）") ?? false,
      "the stopped runtime",
    );
    await waitFor<boolean>(`button("重新检测")?.disabled === false`, Boolean, "the detect button");
    await inPage(`button("重新检测").click();`);
    const second = await waitFor<string | null>(
      pidShown,
      (pid) => pid !== null && pid !== first,
      "the new process",
    );
    const host = await desktop.win.invoke("ai_host_status");
    expect(host.ok && String((host.value as { pid: number }).pid)).toBe(second);
    // The restarted runtime still knows the saved default.
    await waitFor<string | null>(
      `text('[data-testid="current-default"]')`,
      (line) => line === "当前默认：deepseek/deepseek-v4-flash",
      "the default after the restart",
    );
  }, 120_000);

  it("previews a text file of a project made on a temporary folder", async () => {
    const folder = join(desktop.scratch, "物理讲义");
    mkdirSync(join(folder, "第一章"), { recursive: true });
    writeFileSync(join(folder, "第一章", "惯性.md"), "# 牛顿第一定律\n物体保持静止或匀速直线运动。\n");
    writeFileSync(join(folder, "大纲.txt"), "力学 · 热学 · 光学\n");
    // The host's folder dialog is a native GTK window that the driver cannot reach, so the project is
    // made through the runtime method the new-project screen calls once a folder is chosen.
    const { project } = await runtime<{ project: { id: string } }>("createProject", {
      dir: folder,
      name: "物理讲义",
    });

    await go("#/q/projects");
    await waitFor<boolean>(
      `[...document.querySelectorAll("li[aria-label]")].some((li) => li.getAttribute("aria-label") === "物理讲义")`,
      Boolean,
      "the project card",
    );

    // The chat's top bar names the project and opens its file panel.
    await go(`#/q/chat?project=${project.id}`);
    await waitFor<boolean>(
      `[...document.querySelectorAll("header a")].some((a) => a.textContent === "项目：物理讲义")`,
      Boolean,
      "the project chip",
    );
    await inPage(`document.querySelector('header button[aria-label="项目文件"]').click();`);
    await waitFor<boolean>(
      `document.querySelector('button[title="第一章"]') !== null`,
      Boolean,
      "the file tree",
    );
    await inPage(`document.querySelector('button[title="第一章"]').click();`);
    await waitFor<boolean>(
      `document.querySelector('button[title="第一章/惯性.md"]') !== null`,
      Boolean,
      "the opened sub-folder",
    );
    await inPage(`document.querySelector('button[title="第一章/惯性.md"]').click();`);
    const preview = await waitFor<string | null>(
      `text('[data-testid="file-preview"]')`,
      (shown) => shown?.includes("牛顿第一定律") ?? false,
      "the text preview",
    );
    expect(preview).toContain("物体保持静止或匀速直线运动。");
    const header = await inPage<string>(
      `return document.querySelector('section[aria-label="文件预览"]').firstElementChild.textContent;`,
    );
    expect(header).toMatch(/^第一章\/惯性\.md\d+ B · 文本$/);
    expect(await inPage(`return location.hash;`)).toContain("panel=files");
  }, 180_000);

  it("deletes a project from the list, its conversations becoming unassigned", async () => {
    const folder = join(desktop.scratch, "化学");
    mkdirSync(folder);
    const { project } = await runtime<{ project: { id: string } }>("createProject", {
      dir: folder,
      name: "化学",
    });
    await runtime("chat", { chatId: "chemistry-chat", message: "酸碱中和", projectId: project.id });
    type Listed = { conversations: { id: string; projectId?: string | null }[] };
    const inProject = async () =>
      (await runtime<Listed>("listConversations")).conversations.find((c) => c.id === "chemistry-chat");
    const deadline = Date.now() + 60_000;
    while ((await inProject())?.projectId !== project.id && Date.now() < deadline) await sleep(250);

    await go("#/q/projects");
    await waitFor<boolean>(
      `document.querySelector('li[aria-label="化学"]')?.textContent.includes("1 个会话") ?? false`,
      Boolean,
      "the project card with its conversation",
    );
    await inPage(`button("删除", document.querySelector('li[aria-label="化学"]')).click();`);
    await waitFor<boolean>(`button("删除项目") !== null`, Boolean, "the delete confirmation");
    await inPage(`button("删除项目").click();`);
    await waitFor<string | null>(
      `text('[role="status"]')`,
      (shown) => shown === "已删除项目「化学」，1 个会话转为未归类。",
      "the outcome",
    );
    expect((await inProject())?.projectId ?? null).toBeNull();
    await go(`#/q/projects/${project.id}`);
    await waitFor<boolean>(
      `document.body.textContent.includes("这个项目不存在，可能已经被删除。")`,
      Boolean,
      "the unknown project warning",
    );
  }, 180_000);

  it("restores an archived project and deletes an archived conversation from the archive tab", async () => {
    const folder = join(desktop.scratch, "旧课题");
    mkdirSync(folder);
    const { project } = await runtime<{ project: { id: string } }>("createProject", {
      dir: folder,
      name: "旧课题",
    });
    await runtime("setProjectArchived", { id: project.id, archived: true });
    await runtime("chat", { chatId: "archived-chat", message: "这段对话会被归档" });
    type Listed = { conversations: { id: string; title: string; archived?: boolean }[] };
    const deadline = Date.now() + 60_000;
    let listed = await runtime<Listed>("listConversations");
    while (!listed.conversations.some((c) => c.id === "archived-chat") && Date.now() < deadline) {
      await sleep(250);
      listed = await runtime<Listed>("listConversations");
    }
    await runtime("setConversationArchived", { id: "archived-chat", archived: true });
    const title = (await runtime<Listed>("listConversations")).conversations.find(
      (c) => c.id === "archived-chat",
    )?.title;

    await go("#/settings?tab=archive");
    await waitFor<boolean>(`button("恢复") !== null`, Boolean, "the archived rows");
    await inPage(`document.querySelector('button[aria-label="恢复 旧课题"]').click();`);
    await waitFor<string | null>(
      `text('[role="status"]')`,
      (shown) => shown === "已恢复项目「旧课题」。",
      "the restored project",
    );
    const projects = await runtime<{ projects: { id: string; archived: boolean }[] }>("listProjects");
    expect(projects.projects.find((p) => p.id === project.id)?.archived).toBe(false);
    expect(await inPage(`return document.body.textContent.includes("没有已归档项目。");`)).toBe(true);

    await inPage(`document.querySelector(${JSON.stringify(`button[aria-label="删除 ${title}"]`)}).click();`);
    await waitFor<boolean>(`button("删除对话") !== null`, Boolean, "the delete confirmation");
    await inPage(`button("删除对话").click();`);
    await waitFor<boolean>(
      `document.body.textContent.includes("没有已归档对话。")`,
      Boolean,
      "the emptied list",
    );
    const after = await runtime<Listed>("listConversations");
    expect(after.conversations.some((c) => c.id === "archived-chat")).toBe(false);
  }, 180_000);

  it("shows the usage of chats run through the runtime against the mock model", async () => {
    type Summary = { totals: { requests: number; conversations: number } };
    const before = desktop.mock.chatRequests().length;
    const counted = (await runtime<Summary>("usageSummary")).totals.conversations;
    await runtime("chat", { chatId: "usage-a", message: "你好" });
    await runtime("chat", { chatId: "usage-b", message: "再见" });
    // Both replies (and the titles asked after them) are counted once two reads agree.
    const deadline = Date.now() + 60_000;
    let summary = await runtime<Summary>("usageSummary");
    for (;;) {
      await sleep(1000);
      const next = await runtime<Summary>("usageSummary");
      const settled = next.totals.requests === summary.totals.requests;
      summary = next;
      if ((settled && summary.totals.conversations >= counted + 2) || Date.now() > deadline) break;
    }
    expect(desktop.mock.chatRequests().length).toBeGreaterThan(before);

    await go("#/settings?tab=usage");
    const figures = await waitFor<string | null>(
      `text('[data-testid="usage-figures"]')`,
      (shown) => shown !== null,
      "the usage figures",
    );
    expect(figures).toContain(
      `累计花费 · ${summary.totals.requests} 次请求 · ${summary.totals.conversations} 个会话`,
    );
    expect(figures).toContain("deepseek/deepseek-v4-flash");
    const total = await inPage<string>(`return text('[data-testid="usage-total"]');`);
    expect(total).toMatch(/^¥/);

    // Switching the unit redraws the money at once and is kept as the setting.
    await inPage(`await choose(document.querySelector('[role="combobox"][aria-label="费用单位"]'), "usd");`);
    await waitFor<string | null>(
      `text('[data-testid="usage-total"]')`,
      (shown) => shown?.startsWith("$") ?? false,
      "dollars",
    );
    expect(await inPage(`return localStorage.getItem("varnel.desktop.costDisplay");`)).toBe(
      '{"unit":"usd","rate":7.2}',
    );
  }, 180_000);

  it("lists the skills and switches a tool's automatic calls in the chat's side sheets", async () => {
    await go("#/q/chat?panel=skills");
    const skills = await waitFor<string | null>(
      `document.body.textContent.match(/共 \\d+ 个技能，其中 \\d+ 个允许模型自动调用。/)?.[0] ?? null`,
      (line) => line !== null,
      "the skills line",
    );
    const capabilities = await runtime<{ capabilities: unknown[] }>("listCapabilities");
    expect(skills).toMatch(new RegExp(`^共 ${capabilities.capabilities.length} 个技能`));

    type Tool = { name: string; title: string; source: string; enabled: boolean };
    const tools = async () => (await runtime<{ tools: Tool[] }>("listTools")).tools;
    const web = (await tools()).find((t) => t.source === "web" && t.enabled);
    if (!web) throw new Error("the runtime lists no enabled web tool");
    const statuses = `[...document.querySelectorAll('[role="status"]')].map((e) => e.textContent)`;
    await go("#/q/chat?panel=tools");
    const box = `document.querySelector(${JSON.stringify(`input[aria-label="启用 ${web.title}"]`)})`;
    await waitFor<boolean>(`${box}?.checked === true`, Boolean, "the tool's switch");
    await inPage(`${box}.click();`);
    await waitFor<string[]>(
      statuses,
      (shown) => shown.includes(`已关闭「${web.title}」的自动调用。`),
      "the off message",
    );
    expect((await tools()).find((t) => t.name === web.name)?.enabled).toBe(false);
    await waitFor<boolean>(`${box}?.checked === false && !${box}.disabled`, Boolean, "the reloaded list");
    await inPage(`${box}.click();`);
    await waitFor<string[]>(
      statuses,
      (shown) => shown.includes(`已允许模型自动调用「${web.title}」。新开的对话生效。`),
      "the on message",
    );
    expect((await tools()).find((t) => t.name === web.name)?.enabled).toBe(true);
  }, 120_000);

  it.each([
    ["#/settings?tab=ai", "模型配置"],
    ["#/settings?tab=usage", "花费最高的会话"],
    ["#/settings?tab=archive", "已归档对话"],
    ["#/q/projects", "未归类"],
    ["#/q/projects/new", "还没有选择文件夹"],
    ["#/q/chat?panel=skills", "在下方使用"],
    ["#/q/chat?panel=tools", "允许自动调用"],
  ])(
    "has no serious accessibility violation on %s",
    async (hash, shown) => {
      await go(hash);
      await waitFor<boolean>(
        `document.body.textContent.includes(${JSON.stringify(shown)}) && !document.body.textContent.includes("正在读取")`,
        Boolean,
        `the screen at ${hash}`,
      );
      const found = (await desktop.win.executeAsync(
        `const done = arguments[arguments.length - 1];
       ${AXE_SOURCE}
       window.axe.run(document, { resultTypes: ["violations"] }).then(
         (result) => done({
           checked: result.passes.length,
           serious: result.violations
             .filter((v) => v.impact === "critical" || v.impact === "serious")
             .map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", ")) }),
         (error) => done({ checked: 0, serious: ["axe failed: " + error] }));`,
      )) as { checked: number; serious: string[] };
      expect(found.serious).toEqual([]);
      expect(found.checked).toBeGreaterThan(0);
    },
    120_000,
  );

  it("clears the saved credential from the AI tab", async () => {
    await go("#/settings?tab=ai");
    await waitFor<boolean>(
      `chosen(document.getElementById("ai-provider")) === "deepseek" && button("删除已保存的凭据")?.disabled === false`,
      Boolean,
      "the configured provider",
    );
    await inPage(`button("删除已保存的凭据").click();`);
    const cleared = await waitFor<string | null>(
      `text('[data-testid="model-config-message"]')`,
      (message) => message?.endsWith(" 的凭据。") ?? false,
      "the cleared message",
    );
    expect(cleared).toMatch(/^已删除 .+ 的凭据。$/);
    await waitFor<boolean>(
      `document.body.textContent.includes("当前状态：未配置")`,
      Boolean,
      "the unconfigured provider",
    );
    expect(readFileSync(join(desktop.configDir, "auth.json"), "utf8")).not.toContain(KEY);
  }, 120_000);
});
