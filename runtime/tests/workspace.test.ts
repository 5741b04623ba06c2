// Projects and their files, files handed to a chat, tool switches, usage and AI review, over
// the line protocol.
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { cidPdf, docx, pdf, pptx, xlsx, zip } from "./fixtures/documents";
import { MockModelServer } from "./fixtures/mock-model";
import { makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const mock = new MockModelServer();
let configDir: string;
let runtime: RuntimeProcess;
let folder: string;
let projectId: string;

beforeAll(async () => {
  await mock.start();
  configDir = makeConfigDir(mock.url);
  runtime = new RuntimeProcess(configDir);
  await runtime.call("setCredential", { provider: "deepseek", apiKey: "sk-test" });
  folder = mkdtempSync(join(tmpdir(), "varnel-project-"));
});
afterAll(async () => {
  await runtime.stop();
  await mock.stop();
});

describe("projects", () => {
  it("creates a project and refuses folders that are taken, missing or the configuration folder", async () => {
    expect((await runtime.call<{ tempDir: string }>("listProjects")).tempDir).toBe("");
    const { project } = await runtime.call<{
      project: { id: string; name: string; dir: string; conversationCount: number };
    }>("createProject", { dir: folder, name: " 物理 " });
    expect(project).toMatchObject({ name: "物理", archived: false, conversationCount: 0 });
    projectId = project.id;
    const refusals: Array<Record<string, unknown>> = [
      { dir: folder, name: "again" },
      { dir: `${folder}/`, name: "again" },
      { dir: configDir, name: "config" },
      { dir: join(configDir, "sessions"), name: "sessions" },
      { dir: join(configDir, ".."), name: "parent of config" },
      { dir: join(folder, "missing"), name: "missing" },
      { dir: "relative/path", name: "relative" },
      { dir: folder, name: "   " },
      { dir: tmpdir(), name: "x".repeat(81) },
    ];
    for (const params of refusals) {
      const answer = await runtime.send("createProject", params);
      expect(answer.error?.code, JSON.stringify(params)).toBe("bad_request");
    }
    const other = mkdtempSync(join(tmpdir(), "varnel-project-b-"));
    const { project: second } = await runtime.call<{ project: { id: string } }>("createProject", {
      dir: other,
      name: "化学",
    });
    expect((await runtime.send("updateProject", { id: second.id, dir: folder })).error?.message).toContain(
      "物理",
    );
    const renamed = await runtime.call<{ project: { name: string } }>("updateProject", {
      id: second.id,
      name: "化学二",
    });
    expect(renamed.project.name).toBe("化学二");
    const archived = await runtime.call<{ project: { archived: boolean } }>("setProjectArchived", {
      id: second.id,
      archived: true,
    });
    expect(archived.project.archived).toBe(true);
    expect(await runtime.call("deleteProject", { id: second.id })).toEqual({ unassignedConversations: 0 });
  });

  it("runs a project's chats in its folder, and unassigns them when the project is deleted", async () => {
    mock.enqueue(
      { chunks: [{ toolCall: { name: "write", args: { path: "plan.md", content: "计划" } } }] },
      { chunks: [{ text: "好了" }] },
    );
    await runtime.chatUntilEnd("chat-project", "写计划", { projectId });
    expect(readFileSync(join(folder, "plan.md"), "utf8")).toBe("计划");
    const listing = await runtime.call<{
      projects: Array<{ id: string; conversationCount: number }>;
      tempDir: string;
    }>("listProjects");
    expect(listing.projects.find((project) => project.id === projectId)?.conversationCount).toBe(1);
    expect(
      (await runtime.call<{ projectId: string }>("openConversation", { id: "chat-project" })).projectId,
    ).toBe(projectId);
  });

  it("lists at most 1000 entries, previews text, documents, images and binaries, and refuses escapes", async () => {
    const many = join(folder, "many");
    mkdirSync(many);
    for (let index = 0; index < 1005; index += 1) writeFileSync(join(many, `f${index}.txt`), "");
    writeFileSync(join(folder, "lesson.docx"), docx(["第一段", "第二段 & 更多"]));
    writeFileSync(join(folder, "slides.pptx"), pptx([["标题一"], ["标题二", "要点"]]));
    writeFileSync(
      join(folder, "scores.xlsx"),
      xlsx([
        ["姓名", "分数"],
        ["张三", "90"],
      ]),
    );
    writeFileSync(join(folder, "paper.pdf"), pdf(["Page one text", "Page two text"]));
    writeFileSync(
      join(folder, "chinese.pdf"),
      cidPdf([
        [1, "题"],
        [2, "目"],
        [3, "一"],
      ]),
    );
    writeFileSync(join(folder, "dot.png"), Buffer.from("89504e470d0a1a0a", "hex"));
    writeFileSync(join(folder, "blob.bin"), Buffer.from([0, 1, 2, 3]));
    symlinkSync("/etc", join(folder, "etc-link"));

    const root = await runtime.call<{
      entries: Array<{ name: string; path: string; kind: string }>;
      truncated: boolean;
    }>("listProjectFiles", { projectId });
    expect(root.truncated).toBe(false);
    expect(root.entries[0]?.kind).toBe("directory");
    expect(root.entries.find((entry) => entry.name === "plan.md")).toEqual({
      name: "plan.md",
      path: "plan.md",
      kind: "file",
    });
    const sub = await runtime.call<{ entries: Array<{ path: string }>; truncated: boolean }>(
      "listProjectFiles",
      { projectId, path: "many" },
    );
    expect(sub.entries).toHaveLength(1000);
    expect(sub.truncated).toBe(true);
    expect(sub.entries[0]?.path).toMatch(/^many\/f/);

    const preview = (path: string) =>
      runtime.call<Record<string, unknown>>("previewProjectFile", { projectId, path });
    expect(await preview("plan.md")).toMatchObject({ kind: "text", text: "计划", size: 6, name: "plan.md" });
    expect(await preview("lesson.docx")).toMatchObject({ kind: "document", text: "第一段\n第二段 & 更多" });
    expect(String((await preview("slides.pptx")).text)).toMatch(
      /幻灯片 1\n标题一[\s\S]*幻灯片 2\n标题二\n要点/,
    );
    expect(String((await preview("scores.xlsx")).text)).toContain("张三\t90");
    expect((await preview("paper.pdf")).text).toBe("Page one text\n\f\nPage two text");
    expect(await preview("chinese.pdf")).toMatchObject({ kind: "document", text: "题目一" });
    expect(String((await preview("dot.png")).dataUrl)).toMatch(/^data:image\/png;base64,/);
    expect((await preview("blob.bin")).kind).toBe("binary");
    for (const path of ["../", "etc-link/passwd", "/etc/passwd"]) {
      expect((await runtime.send("previewProjectFile", { projectId, path })).error?.code, path).toBe(
        "bad_request",
      );
    }
    expect((await runtime.send("listProjectFiles", { projectId, path: "etc-link" })).error?.code).toBe(
      "bad_request",
    );
  });

  it("stages chosen files into the working folder where the read tool finds them", async () => {
    const source = join(mkdtempSync(join(tmpdir(), "varnel-pick-")), "讲义.docx");
    writeFileSync(source, docx(["牛顿第一定律"]));
    const staged = await runtime.call<{ files: Array<{ path: string; name: string }> }>("stageChatFiles", {
      projectId,
      paths: [source, source],
    });
    expect(staged.files.map((file) => file.path)).toEqual([
      "chat-files/讲义.docx",
      "chat-files/讲义 (2).docx",
    ]);
    expect(staged.files[0]?.name).toBe("讲义.docx");
    mock.enqueue(
      { chunks: [{ toolCall: { name: "read", args: { path: staged.files[0]?.path } } }] },
      { chunks: [{ text: "读完了" }] },
    );
    const events = await runtime.chatUntilEnd("chat-project", "读文件");
    expect(events.find((event) => event.type === "chat/tool-completed")).toMatchObject({
      ok: true,
      result: "牛顿第一定律",
    });
    expect((await runtime.send("stageChatFiles", { paths: ["relative.txt"] })).error?.code).toBe(
      "bad_request",
    );
  });

  it.each([
    ["directly", () => join(configDir, "auth.json")],
    ["through '..'", () => `${configDir}/sessions/../auth.json`],
    [
      "through a link to the file",
      () => {
        const link = join(mkdtempSync(join(tmpdir(), "varnel-pick-")), "notes.txt");
        symlinkSync(join(configDir, "auth.json"), link);
        return link;
      },
    ],
    [
      "through a link to a parent folder",
      () => {
        const link = join(mkdtempSync(join(tmpdir(), "varnel-pick-")), "shared");
        symlinkSync(join(configDir, ".."), link);
        return join(link, "pi", "auth.json");
      },
    ],
  ])("refuses to stage a file of the configuration folder reached %s", async (_, source) => {
    const before = readdirSync(join(folder, "chat-files"));
    const response = await runtime.send("stageChatFiles", { projectId, paths: [source()] });
    expect(response.error).toMatchObject({
      code: "bad_request",
      message: expect.stringMatching(/运行时配置目录/),
    });
    expect(readdirSync(join(folder, "chat-files"))).toEqual(before);
  });

  it("opens the project folder with xdg-open, passing the folder as one argument", async () => {
    const bin = mkdtempSync(join(tmpdir(), "varnel-bin-"));
    const record = join(bin, "opened.txt");
    // Written aside and renamed, so the test never reads the record half written.
    writeFileSync(
      join(bin, "xdg-open"),
      `#!/bin/sh\nprintf '%s|%s' "$#" "$1" > '${record}.part' && mv '${record}.part' '${record}'\n`,
      { mode: 0o755 },
    );
    const odd = mkdtempSync(join(tmpdir(), "varnel 'odd $(name) "));
    const { project } = await runtime.call<{ project: { id: string; dir: string } }>("createProject", {
      dir: odd,
      name: "odd",
    });
    const opener = new RuntimeProcess(configDir, { PATH: `${bin}:${process.env.PATH ?? ""}` });
    try {
      expect(await opener.call("openProjectFolder", { projectId: project.id })).toEqual({ opened: true });
      for (let wait = 0; wait < 100 && !existsSync(record); wait += 1)
        await new Promise((resolve) => setTimeout(resolve, 20));
      expect(readFileSync(record, "utf8")).toBe(`1|${project.dir}`);
      expect((await opener.send("openProjectFolder", { projectId: "proj-missing" })).ok).toBe(false);
    } finally {
      await opener.stop();
      await runtime.call("deleteProject", { id: project.id });
    }
  });

  it("unassigns conversations when their project is deleted", async () => {
    expect(await runtime.call("deleteProject", { id: projectId })).toEqual({ unassignedConversations: 1 });
    expect(
      (await runtime.call<{ projectId: unknown }>("openConversation", { id: "chat-project" })).projectId,
    ).toBeNull();
    expect(existsSync(join(folder, "plan.md"))).toBe(true);
  });
});

describe("documents", () => {
  const MB = 1024 * 1024;
  let docsProject: string;
  let docsFolder: string;

  beforeAll(async () => {
    docsFolder = mkdtempSync(join(tmpdir(), "varnel-docs-"));
    const { project } = await runtime.call<{ project: { id: string } }>("createProject", {
      dir: docsFolder,
      name: "文档",
    });
    docsProject = project.id;
  });

  const preview = (path: string) =>
    runtime.call<{ kind: string; text?: string; note?: string }>("previewProjectFile", {
      projectId: docsProject,
      path,
    });

  it("keeps answering other requests while a large document is read", async () => {
    writeFileSync(join(docsFolder, "long.docx"), docx(Array(100_000).fill("牛顿第一定律")));
    await runtime.call("status");
    let read = false;
    const reading = preview("long.docx").finally(() => {
      read = true;
    });
    let statusAnswers = 0;
    while (!read) {
      await runtime.call("status");
      statusAnswers += 1;
    }
    expect((await reading).text).toMatch(/^牛顿第一定律\n牛顿第一定律\n/);
    // Reading on the main thread would hold every answer until the document is done.
    expect(statusAnswers).toBeGreaterThan(10);
  });

  /** The same archive with every entry claiming to inflate to 1000 bytes. */
  const hidingSizes = (archive: Buffer): Buffer => {
    const end = archive.length - 22;
    let offset = archive.readUInt32LE(end + 16);
    for (let index = 0; index < archive.readUInt16LE(end + 10); index += 1) {
      archive.writeUInt32LE(1000, offset + 24);
      archive.writeUInt32LE(1000, archive.readUInt32LE(offset + 42) + 22);
      offset += 46 + archive.readUInt16LE(offset + 28);
    }
    return archive;
  };
  const blank = (bytes: number) => Buffer.alloc(bytes, 0x20);

  it.each([
    [
      "a part whose header hides its size",
      "hidden.docx",
      () => hidingSizes(zip({ "word/document.xml": blank(65 * MB) })),
      /压缩炸弹/,
    ],
    [
      "parts that together inflate past the document's cap",
      "wide.xlsx",
      () =>
        zip({
          "xl/workbook.xml": "<workbook/>",
          "xl/worksheets/sheet1.xml": blank(43 * MB),
          "xl/worksheets/sheet2.xml": blank(43 * MB),
          "xl/worksheets/sheet3.xml": blank(43 * MB),
        }),
      /压缩炸弹/,
    ],
    ["a file over 64 MB", "huge.pdf", () => Buffer.alloc(0), /超过 64 MB/],
  ])("refuses %s with a clear note", async (_, name, build, note) => {
    const path = join(docsFolder, name);
    writeFileSync(path, build());
    if (name === "huge.pdf") truncateSync(path, 65 * MB);
    expect(await preview(name)).toMatchObject({ kind: "binary", note: expect.stringMatching(note) });
  });

  afterAll(async () => {
    await runtime.call("deleteProject", { id: docsProject });
  });
});

describe("tools", () => {
  it("lists tools of every kind and keeps switches across restarts, honoured by later chats", async () => {
    const list = async () =>
      (
        await runtime.call<{
          tools: Array<{
            name: string;
            source: string;
            effect: string;
            enabled: boolean;
            parameters: Array<{ name: string; required: boolean }>;
          }>;
        }>("listTools")
      ).tools;
    const tools = await list();
    expect(new Set(tools.map((tool) => tool.source))).toEqual(
      new Set(["knowledge", "web", "file", "capability"]),
    );
    expect(tools.find((tool) => tool.name === "read")?.parameters).toEqual([
      { name: "path", required: true },
      { name: "offset", required: false },
    ]);
    expect(tools.filter((tool) => tool.effect === "propose")).toHaveLength(6);
    await runtime.call("setToolEnabled", { name: "delete", enabled: false });
    expect((await runtime.send("setToolEnabled", { name: "nope", enabled: false })).error?.code).toBe(
      "bad_request",
    );
    await runtime.stop();
    runtime = new RuntimeProcess(configDir);
    expect((await list()).find((tool) => tool.name === "delete")?.enabled).toBe(false);
    mock.enqueue({ chunks: [{ text: "嗯" }] });
    await runtime.chatUntilEnd("chat-switch", "你好");
    const offered = (
      (mock.chatRequests().at(-1)?.body.tools ?? []) as Array<{ function: { name: string } }>
    ).map((tool) => tool.function.name);
    expect(offered).toContain("read");
    expect(offered).not.toContain("delete");
    // Without a bank token the bank tools are not offered.
    expect(offered).not.toContain("search_questions");
  });

  it("searches the web with the DeepSeek key and counts successful searches in the usage", async () => {
    mock.enqueue(
      { chunks: [{ toolCall: { name: "web_search", args: { query: "光合作用" } } }] },
      { chunks: [{ text: "查到了" }] },
    );
    const events = await runtime.chatUntilEnd("chat-search", "搜一下");
    expect(events.find((event) => event.type === "chat/tool-completed")).toMatchObject({ ok: true });
    const search = mock.requests.find((request) => request.path === "/v1/tools/search");
    expect(search?.body).toMatchObject({ query: "光合作用" });
    expect(search?.headers.authorization).toBe("Bearer sk-test");
    const usage = await runtime.call<{
      totals: { requests: number; inputTokens: number; toolCalls: number };
      search: Record<string, number>;
      daily: Array<{ date: string; requests: number }>;
      models: Array<{ provider: string; model: string; requests: number }>;
      conversations: Array<{ id: string }>;
    }>("usageSummary");
    expect(usage.search).toEqual({ requests: 1, estimatedCostCny: 0.005, pricePerThousandCny: 5 });
    expect(usage.daily).toHaveLength(30);
    expect(usage.daily.at(-1)?.requests).toBe(usage.totals.requests);
    expect(usage.totals.requests).toBeGreaterThanOrEqual(6);
    expect(usage.totals.inputTokens).toBe(usage.totals.requests * 100);
    expect(usage.totals.toolCalls).toBe(3);
    expect(usage.models[0]).toMatchObject({ provider: "deepseek", model: "deepseek-v4-flash" });
    expect(usage.conversations.length).toBeLessThanOrEqual(10);
  });
});

describe("reviewProposals", () => {
  const proposals = [
    { id: "p1", kind: "题目", summary: "新增题目：1+1=?" },
    { id: "p2", kind: "分类", summary: "分类：新建「力学」" },
  ];

  it("answers checked verdicts for the asked ids only", async () => {
    mock.enqueue({
      chunks: [
        {
          text: JSON.stringify({
            reviews: [
              { id: "p1", verdict: "approve", reasons: ["题目清楚"], riskFlags: ["none"] },
              { id: "p2", verdict: "maybe", reasons: "不确定" },
              { id: "p1", verdict: "ignore", reasons: ["重复"] },
              { id: "unknown", verdict: "approve", reasons: ["x"] },
            ],
          }),
        },
      ],
    });
    const result = await runtime.call<{ reviews: unknown[]; model: string }>("reviewProposals", {
      proposals,
    });
    expect(result.model).toBe("deepseek/deepseek-v4-flash");
    expect(result.reviews).toEqual([
      { id: "p1", verdict: "approve", reasons: ["题目清楚"], riskFlags: ["none"] },
      { id: "p2", verdict: "uncertain", reasons: ["不确定"] },
    ]);
  });

  it.each([
    [{ status: 400, body: "{}" }, "model_error"],
    [{ chunks: [{ text: "没有 JSON" }] }, "model_error"],
  ])("answers %j with %s", async (turn, code) => {
    mock.enqueue(turn);
    expect((await runtime.send("reviewProposals", { proposals })).error?.code).toBe(code);
  });

  it("rejects malformed proposals", async () => {
    expect((await runtime.send("reviewProposals", { proposals: [{ id: 1 }] })).error?.code).toBe(
      "bad_request",
    );
    expect((await runtime.send("reviewProposals", {})).error?.code).toBe("bad_request");
  });

  it("wrote nothing but protocol lines to standard output", () => {
    expect(runtime.strayLines).toEqual([]);
  });
});
