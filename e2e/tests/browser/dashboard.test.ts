// The dashboard in Chromium against a seeded varnel-server: the greeting, the counts of questions,
// papers and categories, the recent questions and papers with their texts and links, only the
// first five papers of the list, and no serious accessibility violation.

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { type RunningServer, startServer } from "@varnel/test-support/varnel-server";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";
import { webDist } from "../support/paths.js";

type Created = { id: string; createdAt: string };
const questions: Record<"untitled" | "titled", Created> = {
  untitled: { id: "", createdAt: "" },
  titled: { id: "", createdAt: "" },
};
const paperIds: string[] = [];

async function api(method: string, path: string, body?: unknown): Promise<unknown> {
  const { status, json } = await suite.api(method, path, body);
  if (status < 200 || status >= 300) throw new Error(`${method} ${path} failed with HTTP ${status}`);
  return json;
}

const idOf = (json: unknown) => {
  const id = (json as { id?: unknown } | null)?.id;
  if (typeof id !== "string") throw new Error("the server answered no id");
  return id;
};

/** The server refuses a blank stem now; a bank written before that may still hold one, made here in the database. */
function blankStoredStem(id: string) {
  const empty = JSON.stringify({ type: "doc", content: [] }).replaceAll("'", "''");
  execFileSync("sqlite3", [
    join(suite.server.dataDir, "varnel.db"),
    `UPDATE questions SET title = '${empty}' WHERE id = '${id.replaceAll("'", "''")}'`,
  ]);
}

async function seedQuestion(title: string, categoryId: string | null): Promise<Created> {
  const text = title === "" ? "待清空的题干" : title;
  const paragraph = [{ type: "paragraph", content: [{ type: "text", text }] }];
  const id = idOf(
    await api("POST", "/api/q/questions", {
      type: categoryId ? "single_choice" : "short_answer",
      title: { type: "doc", content: paragraph },
      answer: null,
      analysis: null,
      categoryId,
      difficulty: "easy",
      options: categoryId
        ? [
            { label: "A", value: { type: "doc", content: [] }, isAnswer: true },
            { label: "B", value: { type: "doc", content: [] }, isAnswer: false },
          ]
        : [],
    }),
  );
  if (title === "") blankStoredStem(id);
  const stored = (await api("GET", `/api/q/questions/${id}`)) as { createdAt: string };
  return { id, createdAt: stored.createdAt };
}

async function seedPaper(title: string, status: "published" | "draft", totalScore: number | null) {
  paperIds.push(idOf(await api("POST", "/api/q/papers", { title, status, totalScore })));
}

type PaperRecord = { id: string; title: string; createdAt: string };
const paperList = async () => (await api("GET", "/api/q/papers")) as PaperRecord[];

/** The creation date as the browser on this machine shows it. */
function localDay(timestamp: string): string {
  const date = new Date(timestamp);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const suite = browserSuite(async () => {
  const algebra = idOf(
    await api("POST", "/api/q/categories", { name: "代数", parentId: null, sortOrder: 0 }),
  );
  await api("POST", "/api/q/categories", { name: "几何", parentId: null, sortOrder: 1 });
  await api("POST", "/api/q/categories", { name: "方程", parentId: algebra, sortOrder: 0 });
  questions.untitled = await seedQuestion("", null);
  questions.titled = await seedQuestion("已知函数 f(x)=2x", algebra);
  await seedPaper("期中卷", "published", 100);
  await seedPaper("单元卷", "draft", null);
  await seedPaper("月考卷", "published", 0);
  await seedPaper("练习卷", "draft", 60);
  await seedPaper("期末卷", "published", 120);
});

/** Opens the dashboard signed in; `prepare` runs before the first visit (e.g. to fail a read). */
async function openDashboard(
  prepare?: (page: Page) => Promise<unknown>,
  url: string = suite.server.url,
): Promise<Page> {
  const page = await suite.newPage();
  await prepare?.(page);
  await page.goto(`${url}/dashboard`);
  const identity = page.getByLabel("用户名或邮箱");
  const title = page.getByRole("heading", { name: "你好，admin", level: 1 });
  await identity.or(title).waitFor();
  await signInIfAsked(page);
  await title.waitFor();
  // Loaded once no placeholder is left in the three cards and two panels.
  await page.waitForFunction(() => document.querySelector("main .animate-pulse") === null);
  return page;
}

const overview = (page: Page) => page.getByRole("region", { name: "题库概况" });
const card = (page: Page, label: string) =>
  overview(page).getByRole("link", { name: new RegExp(`^${label}`) });
const panel = (page: Page, title: string) => page.getByRole("region", { name: title });
const rowTexts = async (page: Page, title: string) =>
  (await panel(page, title).getByRole("listitem").allInnerTexts()).map((text) => text.split("\n"));
const href = (scope: Locator, name: string) =>
  scope.getByRole("link", { name, exact: true }).getAttribute("href");

describe("the dashboard", () => {
  it("greets the user and counts the bank's questions, papers and categories", async () => {
    const page = await openDashboard();
    expect(await page.getByRole("heading", { level: 1 }).innerText()).toBe("你好，admin");
    expect(await page.getByText("这里是题库的当前概况，以及最近录入的题目和试卷。").isVisible()).toBe(true);

    const cards = await overview(page).getByRole("link").allInnerTexts();
    expect(cards.map((text) => text.split("\n"))).toEqual([
      ["题目", "2", "题库中的题目总数"],
      ["试卷", "5", "已发布 3 · 草稿 2"],
      ["分类", "3", "用于组织题目的分类"],
    ]);
    expect(await card(page, "题目").getAttribute("href")).toBe("/q/questions");
    expect(await card(page, "试卷").getAttribute("href")).toBe("/q/papers");
    expect(await card(page, "分类").getAttribute("href")).toBe("/q/categories");
    const header = page.locator("header").filter({ has: page.getByRole("heading", { level: 1 }) });
    expect(await href(header, "分类管理")).toBe("/q/categories");
    expect(await href(header, "试卷管理")).toBe("/q/papers");
    expect(await href(header, "新建题目")).toBe("/q/questions/new");
  });

  it("lists the recent questions with their stem, category, date and type, each linking to the question", async () => {
    const page = await openDashboard();
    const recent = panel(page, "最近录入的题目");
    const expected = [questions.titled, questions.untitled].map((q) => `/q/questions/${q.id}`);
    const shown = await recent
      .getByRole("listitem")
      .getByRole("link")
      .evaluateAll((links) => links.map((link) => link.getAttribute("href")));
    // The server's order is the newest first.
    expect(shown).toEqual(expected);
    expect(await rowTexts(page, "最近录入的题目")).toEqual([
      ["已知函数 f(x)=2x", `代数 · ${localDay(questions.titled.createdAt)}`, "单选题"],
      ["（无标题）", `未分类 · ${localDay(questions.untitled.createdAt)}`, "简答题"],
    ]);
    expect(await href(recent, "全部题目")).toBe("/q/questions");

    await recent.getByRole("link", { name: /（无标题）/ }).click();
    await page.waitForURL((url) => url.pathname === `/q/questions/${questions.untitled.id}`);
  });

  it("lists only the first five papers of the list with date, total score and status", async () => {
    const page = await openDashboard();
    const first = (await paperList()).slice(0, 5);
    const byTitle: Record<string, [string, string]> = {
      期中卷: [" · 总分 100", "已发布"],
      单元卷: ["", "草稿"],
      月考卷: [" · 总分 0", "已发布"],
      练习卷: [" · 总分 60", "草稿"],
      期末卷: [" · 总分 120", "已发布"],
    };
    expect(await rowTexts(page, "最近创建的试卷")).toEqual(
      first.map((paper) => {
        const [score, status] = byTitle[paper.title] ?? ["?", "?"];
        return [paper.title, `${localDay(paper.createdAt)}${score}`, status];
      }),
    );

    // Two more papers: seven counted, still five listed, the newest of the server's list first.
    await seedPaper("周测卷一", "draft", null);
    await seedPaper("周测卷二", "draft", 30);
    await page.reload();
    // The reloaded screen draws after its chunk loads: wait for its fifth paper row, then the rest.
    const papers = panel(page, "最近创建的试卷");
    await page.getByRole("heading", { name: "你好，admin", level: 1 }).waitFor();
    await papers.getByRole("listitem").nth(4).waitFor();
    await page.waitForFunction(() => document.querySelector("main .animate-pulse") === null);
    const listed = await papers
      .getByRole("listitem")
      .getByRole("link")
      .evaluateAll((links) => links.map((link) => link.getAttribute("href")));
    expect(listed).toEqual((await paperList()).slice(0, 5).map((paper) => `/q/papers/${paper.id}`));
    expect(listed).toHaveLength(5);
    expect((await card(page, "试卷").innerText()).split("\n")).toEqual(["试卷", "7", "已发布 3 · 草稿 4"]);
    expect(await href(papers, "全部试卷")).toBe("/q/papers");

    await papers.getByRole("link", { name: /周测卷二/ }).click();
    await page.waitForURL((url) => url.pathname === `/q/papers/${paperIds.at(-1)}`);
  });

  it.each([
    ["the paper list", "**/api/q/papers", "试卷", "最近创建的试卷", "题目", "最近录入的题目"],
    ["the question page", "**/api/q/questions/list", "题目", "最近录入的题目", "试卷", "最近创建的试卷"],
  ])(
    "shows a failure of %s in its card and panel alone",
    async (_read, address, failed, failedPanel, other, otherPanel) => {
      const page = await openDashboard((page) =>
        page.route(address, (route) => route.fulfill({ status: 500, json: { error: "数据库不可用" } })),
      );
      await panel(page, failedPanel).getByText("加载失败，请重试。").waitFor();
      expect((await card(page, failed).innerText()).split("\n")[1]).toBe("—");
      expect((await card(page, other).innerText()).split("\n")[1]).toMatch(/^\d+$/);
      expect(await panel(page, otherPanel).getByRole("listitem").count()).toBeGreaterThan(0);
    },
  );

  it("has no serious accessibility violation", async () => {
    const page = await openDashboard();
    expect(await seriousViolations(page)).toEqual([]);
  });
});

describe("the dashboard of an empty bank", () => {
  let empty: RunningServer;
  beforeAll(async () => {
    empty = await startServer({ webDir: webDist });
  });
  afterAll(async () => {
    await empty?.stop();
  });

  it("shows zero counts and offers to create the first question and paper", async () => {
    const page = await openDashboard(undefined, empty.url);
    const cards = await overview(page).getByRole("link").allInnerTexts();
    expect(cards.map((text) => text.split("\n"))).toEqual([
      ["题目", "0", "题库中的题目总数"],
      ["试卷", "0", "已发布 0 · 草稿 0"],
      ["分类", "0", "用于组织题目的分类"],
    ]);
    const questionsPanel = panel(page, "最近录入的题目");
    expect(await questionsPanel.getByText("还没有题目").isVisible()).toBe(true);
    expect(await href(questionsPanel, "新建第一道题目")).toBe("/q/questions/new");
    const papersPanel = panel(page, "最近创建的试卷");
    expect(await papersPanel.getByText("还没有试卷").isVisible()).toBe(true);
    expect(await href(papersPanel, "去创建试卷")).toBe("/q/papers");
  });
});
