// The question list in Chromium against a seeded varnel-server: the address, the list request and
// the chips agree; paging and sorting replace the history entry; batch archive stops at a question
// deleted behind the screen's back; archived questions brought back per row and as a batch; a row
// click opens its question; row delete; the papers a deleted question is taken out of, named before
// deleting; no serious accessibility violation.

import { ADMIN } from "@varnel/test-support/varnel-server";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { chooseOption } from "../support/select.js";

let algebraId: string;
/** Question ids by title. */
const ids = new Map<string, string>();

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

async function seed(title: string, type: string, categoryId: string | null = null): Promise<void> {
  const choice = type === "single_choice" || type === "multiple_choice";
  const { status, json } = await api("POST", "/api/q/questions", {
    type,
    title: doc(title),
    answer: choice ? null : doc("答案"),
    analysis: null,
    categoryId,
    difficulty: "easy",
    options: choice
      ? [
          { label: "A", value: doc("甲"), isAnswer: true },
          { label: "B", value: doc("乙"), isAnswer: false },
        ]
      : [],
    tags: [],
  });
  const id = (json as { id?: unknown } | null)?.id;
  if (status >= 300 || typeof id !== "string") throw new Error(`seeding ${title} failed with HTTP ${status}`);
  ids.set(title, id);
}

const idOf = (title: string): string => {
  const id = ids.get(title);
  if (!id) throw new Error(`no seeded question ${title}`);
  return id;
};

const suite = browserSuite(async () => {
  const category = await api("POST", "/api/q/categories", { name: "代数" });
  algebraId = (category.json as { id: string }).id;
  for (let i = 1; i <= 3; i++) await seed(`代数单选${i}`, "single_choice", algebraId);
  for (let i = 1; i <= 2; i++) await seed(`代数简答${i}`, "short_answer", algebraId);
  await seed("未分类单选", "single_choice");
  for (const name of ["甲", "乙", "丙"]) await seed(`归档${name}`, "multiple_choice");
  for (let i = 1; i <= 16; i++) await seed(`填空${i}`, "fill_in_the_blank");
});

type ListRequest = { page: number; pageSize: number; filters?: Record<string, unknown>; sort?: unknown };

/** Opens the list at `query` signed in, recording every list request the page sends. */
async function openList(query = ""): Promise<{ page: Page; requests: ListRequest[] }> {
  const page = await suite.newPage();
  const requests: ListRequest[] = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && request.url().endsWith("/api/q/questions/list"))
      requests.push(request.postDataJSON() as ListRequest);
  });
  await page.goto(`${suite.server.url}/q/questions${query}`);
  await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
  await page.getByRole("heading", { name: "题目" }).waitFor();
  await page.getByText(/^共 \d+ 条数据$/).waitFor();
  return { page, requests };
}

const search = (page: Page) => Object.fromEntries(new URL(page.url()).searchParams);
const titles = (page: Page) => page.locator("tbody tr td:nth-child(3)").allInnerTexts();
const totalText = (page: Page) => page.getByText(/^共 \d+ 条数据$/).innerText();

async function waitForTotal(page: Page, total: number): Promise<void> {
  await page.getByText(`共 ${total} 条数据`, { exact: true }).waitFor();
  await page.getByText("加载中...").waitFor({ state: "detached" });
}

async function chooseFilter(page: Page, title: string, labels: string[]): Promise<void> {
  await page.getByRole("search").getByRole("button", { name: title }).click();
  const popover = page.getByRole("dialog");
  // The check boxes are visually hidden behind their labels, which take the click.
  for (const label of labels) await popover.locator("label").filter({ hasText: label }).click();
  await page.keyboard.press("Escape");
  await popover.waitFor({ state: "detached" });
}

describe("the question list", () => {
  it("filters by two types and a category: the address, the request and the chips agree", async () => {
    const { page, requests } = await openList("?sort=updatedAt.desc&pageSize=10");
    const historyLength = await page.evaluate(() => history.length);

    await chooseFilter(page, "题型", ["单选题", "简答题"]);
    await waitForTotal(page, 6);
    // A filter change starts over: no sort, default size, page 1.
    expect(search(page)).toEqual({ type: "single_choice,short_answer" });

    await chooseFilter(page, "类别（含子类）", ["代数"]);
    await waitForTotal(page, 5);
    expect(search(page)).toEqual({ type: "single_choice,short_answer", category: algebraId });
    expect(requests.at(-1)).toEqual({
      page: 1,
      pageSize: 20,
      filters: { type: "single_choice,short_answer", categoryId: algebraId },
    });
    expect((await titles(page)).sort()).toEqual([
      "代数单选1",
      "代数单选2",
      "代数单选3",
      "代数简答1",
      "代数简答2",
    ]);

    const chips = page.getByRole("region", { name: "已选筛选" });
    expect(
      await chips
        .getByRole("button", { name: /^移除筛选：/ })
        .evaluateAll((els) => els.map((e) => e.ariaLabel)),
    ).toEqual(["移除筛选：类别（含子类） 代数", "移除筛选：题型 单选题", "移除筛选：题型 简答题"]);
    await chips.getByRole("button", { name: "移除筛选：题型 简答题" }).click();
    await waitForTotal(page, 3);
    expect(search(page)).toEqual({ type: "single_choice", category: algebraId });

    await chips.getByRole("button", { name: "清除全部" }).click();
    await waitForTotal(page, 25);
    expect(search(page)).toEqual({});
    await chips.waitFor({ state: "detached" });

    await page.getByPlaceholder("搜索题干内容...").fill("代数简答");
    await waitForTotal(page, 2);
    expect(search(page)).toEqual({ search: "代数简答" });
    expect(requests.at(-1)?.filters).toEqual({ search: "代数简答" });
    expect(
      await page.getByPlaceholder("搜索题干内容...").evaluate((el) => el === document.activeElement),
    ).toBe(true);
    await page.getByRole("button", { name: "重置" }).click();
    await waitForTotal(page, 25);
    expect(await page.getByPlaceholder("搜索题干内容...").inputValue()).toBe("");
    expect(await page.evaluate(() => history.length)).toBe(historyLength);
  });

  it("keeps the first row in view when the page size changes, and a sort returns to page 1", async () => {
    const { page, requests } = await openList("?page=3&pageSize=10");
    const historyLength = await page.evaluate(() => history.length);
    await page.getByText("第 3 页，共 3 页").waitFor();
    expect(await titles(page)).toHaveLength(5);

    await chooseOption(page.getByLabel("每页行数"), "20");
    await page.getByText("第 2 页，共 2 页").waitFor();
    expect(search(page)).toEqual({ page: "2" });
    expect(await titles(page)).toHaveLength(5);

    await page.locator("thead").getByRole("button", { name: "题型" }).click();
    await page.getByRole("menuitem", { name: "降序" }).click();
    await page.getByText("第 1 页，共 2 页").waitFor();
    expect(search(page)).toEqual({ sort: "type.desc" });
    expect(requests.at(-1)).toMatchObject({ page: 1, pageSize: 20, sort: { field: "type", order: "desc" } });
    const shown = await titles(page);
    expect(shown).toHaveLength(20);
    // Types sort in their enumeration order: descending puts fill-in-the-blank first, single choice last.
    expect(shown.slice(0, 16).every((title) => title.startsWith("填空"))).toBe(true);
    expect(shown.some((title) => title.includes("单选"))).toBe(false);

    await page.getByRole("button", { name: "转到第 2 页" }).click();
    await page.getByText("第 2 页，共 2 页").waitFor();
    expect(search(page)).toEqual({ page: "2", sort: "type.desc" });
    expect((await titles(page)).filter((title) => title.includes("单选"))).toHaveLength(4);

    // Columns hide from their header menu and from the view menu, without touching the address.
    const headers = () => page.locator("thead th").allInnerTexts();
    await page.locator("thead").getByRole("button", { name: "难度" }).click();
    await page.getByRole("menuitem", { name: "隐藏" }).click();
    await page.getByRole("button", { name: "视图" }).click();
    await page.getByRole("menuitemcheckbox", { name: "更新时间" }).click();
    await page.keyboard.press("Escape");
    expect((await headers()).map((text) => text.trim())).toEqual([
      "",
      "#",
      "题干",
      "题型",
      "所属分类",
      "状态",
      "标签",
      "操作",
    ]);
    expect(search(page)).toEqual({ page: "2", sort: "type.desc" });
    expect(await page.evaluate(() => history.length)).toBe(historyLength);
  });

  it("stops a batch archive at a question deleted meanwhile, says how far it got and keeps the selection", async () => {
    const { page } = await openList("?type=multiple_choice");
    await waitForTotal(page, 3);
    const [first = "", second = "", third = ""] = await titles(page);
    expect([first, second, third].sort()).toEqual(["归档丙", "归档乙", "归档甲"].sort());
    await page.getByRole("checkbox", { name: "选择本页全部题目" }).click();
    const bar = page.getByRole("toolbar", { name: "针对 3 个已选 题目 的批量操作" });
    await bar.waitFor();
    expect(await bar.getByRole("img", { name: "已选 3 项" }).isVisible()).toBe(true);
    await page.getByText("已选择 3 个题目。批量操作工具栏已可用。").waitFor({ state: "attached" });

    expect((await api("DELETE", `/api/q/questions/${idOf(second)}`)).status).toBeLessThan(300);
    await bar.getByRole("button", { name: "批量归档" }).click();
    const confirm = page.getByRole("dialog").filter({ hasText: "批量归档确认" });
    await confirm.getByRole("button", { name: "确定" }).click();
    await page.getByText(/（已归档 1 \/ 3 题）$/).waitFor();
    await confirm.waitFor({ state: "detached" });

    const status = async (title: string) =>
      ((await api("GET", `/api/q/questions/${idOf(title)}`)).json as { status?: string }).status;
    expect(await status(first)).toBe("archived");
    expect(await status(third)).not.toBe("archived");
    expect(await bar.isVisible()).toBe(true);

    // Arrows move round the bar's buttons; Escape clears the selection.
    const clear = bar.getByRole("button", { name: "清除选择" });
    await clear.focus();
    await page.keyboard.press("ArrowLeft");
    expect(
      await bar.getByRole("button", { name: "批量删除" }).evaluate((el) => el === document.activeElement),
    ).toBe(true);
    await page.keyboard.press("Escape");
    await bar.waitFor({ state: "detached" });
  });

  it("brings archived questions back, one row or a selection, and opens a question from its row", async () => {
    const archived: string[] = [];
    for (const title of ["旧题一", "旧题二", "旧题三"]) {
      const { json } = await api("POST", "/api/q/questions", {
        type: "short_answer",
        title: doc(title),
        answer: doc("答案"),
        analysis: null,
        categoryId: null,
        difficulty: "easy",
        options: [],
        tags: [],
        status: "archived",
      });
      archived.push((json as { id: string }).id);
    }
    const status = async (id: string) =>
      ((await api("GET", `/api/q/questions/${id}`)).json as { status?: string }).status;
    const { page } = await openList("?status=archived&search=旧题");
    await waitForTotal(page, 3);
    const row = (title: string) =>
      page.locator("tbody tr").filter({ has: page.getByRole("cell", { name: title, exact: true }) });
    await row("旧题一").getByRole("button", { name: "取消归档" }).click();
    await page.getByText("已取消归档").first().waitFor();
    await waitForTotal(page, 2);
    expect(await status(archived[0] ?? "")).toBe("active");

    await page.getByRole("checkbox", { name: "选择本页全部题目" }).click();
    const bar = page.getByRole("toolbar", { name: "针对 2 个已选 题目 的批量操作" });
    await bar.getByRole("button", { name: "取消归档" }).click();
    await page
      .getByRole("dialog")
      .filter({ hasText: "批量取消归档确认" })
      .getByRole("button", { name: "确定" })
      .click();
    await waitForTotal(page, 0);
    expect([await status(archived[1] ?? ""), await status(archived[2] ?? "")]).toEqual(["active", "active"]);

    await page.getByRole("button", { name: "重置" }).click();
    await page.getByPlaceholder("搜索题干内容...").fill("旧题二");
    await waitForTotal(page, 1);
    await page.getByRole("cell", { name: "旧题二", exact: true }).click();
    await page.waitForURL((url) => url.pathname === `/q/questions/${archived[1]}`);
  });

  it("deletes one row after its confirmation", async () => {
    const { page } = await openList("?type=fill_in_the_blank");
    await waitForTotal(page, 16);
    const row = page
      .locator("tbody tr")
      .filter({ has: page.getByRole("cell", { name: "填空1", exact: true }) });
    await row.getByRole("button", { name: "删除" }).click();
    const confirm = page.getByRole("dialog").filter({ hasText: "确定要删除此题目吗？" });
    await confirm.getByRole("button", { name: "确定" }).click();
    await page.getByText("删除成功").waitFor();
    await waitForTotal(page, 15);
    expect(await titles(page)).not.toContain("填空1");
    expect((await api("GET", `/api/q/questions/${idOf("填空1")}`)).status).toBe(404);
    expect(await totalText(page)).toBe("共 15 条数据");
  });

  it("says how many papers use the questions before deleting them, alone or as a batch", async () => {
    for (const name of ["一", "二", "三"]) await seed(`试卷引用${name}`, "short_answer");
    const paperHolding = async (title: string, questions: string[]) => {
      const paper = ((await api("POST", "/api/q/papers", { title })).json as { id: string }).id;
      const section = await api("POST", "/api/q/paper-sections", { paperId: paper, title: "一、简答题" });
      const sectionId = (section.json as { id: string }).id;
      for (const title of questions)
        await api("POST", "/api/q/paper-items", { sectionId, questionId: idOf(title) });
      return paper;
    };
    const first = await paperHolding("引用卷甲", ["试卷引用一", "试卷引用二"]);
    const second = await paperHolding("引用卷乙", ["试卷引用一"]);
    const items = async (paper: string) =>
      (
        (await api("GET", `/api/q/papers/${paper}`)).json as { sections: { items: unknown[] }[] }
      ).sections.flatMap((section) => section.items).length;

    const { page } = await openList(`?search=${encodeURIComponent("试卷引用")}`);
    await waitForTotal(page, 3);
    const row = (title: string) =>
      page.locator("tbody tr").filter({ has: page.getByRole("cell", { name: title, exact: true }) });
    const confirm = page.getByRole("dialog").filter({ hasText: "确定要删除此题目吗？" });

    // A question no paper holds: nothing more is said, and 取消 keeps it.
    await row("试卷引用三").getByRole("button", { name: "删除" }).click();
    await confirm.getByText("正在查询使用该题目的试卷…").waitFor({ state: "detached" });
    expect(await confirm.innerText()).not.toContain("份试卷使用");
    await confirm.getByRole("button", { name: "取消" }).click();
    await confirm.waitFor({ state: "detached" });

    await row("试卷引用一").getByRole("button", { name: "删除" }).click();
    await confirm.getByText("该题目被 2 份试卷使用，删除后将从这些试卷中移除").waitFor();
    expect(await seriousViolations(page)).toEqual([]);
    await confirm.getByRole("button", { name: "确定" }).click();
    await waitForTotal(page, 2);
    expect([await items(first), await items(second)]).toEqual([1, 0]);

    await page.getByRole("checkbox", { name: "选择本页全部题目" }).click();
    await page
      .getByRole("toolbar", { name: "针对 2 个已选 题目 的批量操作" })
      .getByRole("button", { name: "批量删除" })
      .click();
    const batch = page.getByRole("dialog").filter({ hasText: "批量删除确认" });
    await batch.getByText("所选题目被 1 份试卷使用，删除后将从这些试卷中移除").waitFor();
    await batch.getByRole("button", { name: "确定" }).click();
    await waitForTotal(page, 0);
    expect(await items(first)).toBe(0);
  });

  it("has no critical or serious accessibility violation, with chips and the batch bar shown", async () => {
    const { page } = await openList(`?category=${algebraId}`);
    await waitForTotal(page, 5);
    await page.getByRole("checkbox", { name: "选择第 1 行" }).click();
    await page.getByRole("toolbar", { name: /^针对 1 个已选/ }).waitFor();
    expect(await seriousViolations(page)).toEqual([]);
  });
});
