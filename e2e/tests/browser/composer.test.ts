// The composer in Chromium against a seeded varnel-server: category filters with collapse, the cart
// in the summary and the panel, a create that stops at a question deleted behind the screen's back
// and still lands in the new paper, a complete create, and no serious accessibility violation.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";

const categoryIds = new Map<string, string>();
/** Question ids by title. */
const ids = new Map<string, string>();

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

async function createId(path: string, body: unknown): Promise<string> {
  const { status, json } = await api("POST", path, body);
  const id = (json as { id?: unknown } | null)?.id;
  if (status >= 300 || typeof id !== "string") throw new Error(`seeding ${path} failed with HTTP ${status}`);
  return id;
}

const idOf = (map: Map<string, string>, name: string): string => {
  const id = map.get(name);
  if (!id) throw new Error(`nothing seeded as ${name}`);
  return id;
};

const suite = browserSuite(async () => {
  categoryIds.set("代数", await createId("/api/q/categories", { name: "代数", sortOrder: 0 }));
  categoryIds.set(
    "方程",
    await createId("/api/q/categories", { name: "方程", parentId: idOf(categoryIds, "代数"), sortOrder: 0 }),
  );
  categoryIds.set("几何", await createId("/api/q/categories", { name: "几何", sortOrder: 1 }));
  const seeds: [string, string | null][] = [
    ["组卷题01", "代数"],
    ["组卷题02", "方程"],
    ["组卷题03", "方程"],
    ["组卷题04", "几何"],
    ["组卷题05", null],
    ["组卷题06", null],
    ["组卷题07", null],
    ["组卷题08", null],
    ["组卷题09", null],
    ["组卷题10", null],
    ["组卷题11", null],
    ["组卷题12", null],
    ["组卷题13", null],
  ];
  for (const [title, category] of seeds) {
    ids.set(
      title,
      await createId("/api/q/questions", {
        type: "short_answer",
        title: doc(title),
        answer: doc("答"),
        analysis: null,
        categoryId: category ? idOf(categoryIds, category) : null,
        difficulty: "medium",
        options: [],
        tags: [],
      }),
    );
  }
});

type ListRequest = { page: number; pageSize: number; filters?: Record<string, unknown> };

async function openComposer(): Promise<{ page: Page; requests: ListRequest[] }> {
  const page = await suite.newPage();
  const requests: ListRequest[] = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && request.url().endsWith("/api/q/questions/list"))
      requests.push(request.postDataJSON() as ListRequest);
  });
  await page.goto(`${suite.server.url}/q/papers/assemble`);
  await signInIfAsked(page);
  await page.getByRole("heading", { name: "组卷", level: 1 }).waitFor();
  await page.locator("li[data-question-id]").first().waitFor();
  return { page, requests };
}

const listCard = (page: Page) => page.getByRole("region", { name: /^题目/ });
const cartCard = (page: Page) => page.getByRole("region", { name: /^购物车/ });
const row = (page: Page, title: string) => listCard(page).locator("li[data-question-id]", { hasText: title });

async function addToCart(page: Page, titles: string[]): Promise<void> {
  for (const title of titles) {
    await row(page, title).getByRole("button", { name: "加入购物车" }).click();
    await row(page, title).getByRole("button", { name: "从购物车移除" }).waitFor();
  }
}

async function paperOf(paperId: string) {
  const { json } = await api("GET", `/api/q/papers/${paperId}`);
  return json as {
    title: string;
    timeLimit: number | null;
    totalScore: number | null;
    sections: { title: string; items: { questionId: string; score: number | null }[] }[];
  };
}

describe("the composer", () => {
  it("filters by a parent and its child, keeps collapse through a reset, and reports a partial create", async () => {
    const { page, requests } = await openComposer();

    // Ticking a parent and then its child sends both, in ticking order; the list returns to page 1.
    await page.getByText("第 1 / 2 页").waitFor();
    await listCard(page).getByRole("button", { name: "下一页" }).click();
    await page.getByText("第 2 / 2 页").waitFor();
    await page.getByRole("checkbox", { name: "筛选分类：代数" }).click();
    await page.getByRole("checkbox", { name: "筛选分类：方程" }).click();
    await page.getByText("已选 2").waitFor();
    await listCard(page).getByText("(3)").waitFor();
    expect(requests.at(-1)).toEqual({
      page: 1,
      pageSize: 12,
      filters: { categoryId: `${idOf(categoryIds, "代数")},${idOf(categoryIds, "方程")}` },
    });

    // Collapsing hides the child; "清除筛选" unticks everything but leaves the tree collapsed.
    await page.getByRole("button", { name: "收起分类：代数" }).click();
    await page.getByRole("checkbox", { name: "筛选分类：方程" }).waitFor({ state: "detached" });
    await page.getByRole("button", { name: "展开全部" }).waitFor();
    await page.getByRole("region", { name: "筛选" }).getByRole("button", { name: "清除筛选" }).click();
    await listCard(page).getByText("(13)").waitFor();
    expect(await page.getByText("已选", { exact: false }).count()).toBe(0);
    expect(await page.getByRole("checkbox", { name: "筛选分类：方程" }).count()).toBe(0);
    await page.getByRole("button", { name: "展开分类：代数" }).click();
    await page.getByRole("button", { name: "收起全部" }).waitFor();

    // Seven in the cart: the summary shows six and counts the rest; pressing "已加入" takes one out.
    const cart = ["组卷题07", "组卷题02", "组卷题11", "组卷题05", "组卷题09", "组卷题13", "组卷题04"];
    await addToCart(page, cart);
    await row(page, "组卷题11").getByRole("button", { name: "从购物车移除" }).click();
    await addToCart(page, ["组卷题11"]);
    const inCart = ["组卷题07", "组卷题02", "组卷题05", "组卷题09", "组卷题13", "组卷题04", "组卷题11"];
    await cartCard(page).getByText("还有 1 道，点「查看」看全部").waitFor();
    expect(await cartCard(page).locator("ol li").allInnerTexts()).toEqual(
      inCart.slice(0, 6).map((title, i) => `${i + 1}.\n${title}`),
    );
    await page.getByRole("button", { name: "打开购物车" }).filter({ hasText: "7" }).waitFor();

    // The panel lists all seven in cart order; two removed there leave five.
    await cartCard(page).getByRole("button", { name: "查看" }).click();
    const panel = page.getByRole("dialog", { name: /^购物车/ });
    await panel.getByText("组卷题11").waitFor();
    await panel
      .getByRole("listitem")
      .filter({ hasText: "组卷题13" })
      .getByRole("button", { name: "从购物车移除" })
      .click();
    await panel
      .getByRole("listitem")
      .filter({ hasText: "组卷题04" })
      .getByRole("button", { name: "从购物车移除" })
      .click();
    const five = ["组卷题07", "组卷题02", "组卷题05", "组卷题09", "组卷题11"];
    await panel.getByRole("button", { name: "生成试卷（5）" }).click();
    await panel.waitFor({ state: "detached" });

    // The dialog names a nameless paper; a name of spaces cannot be created.
    const dialog = page.getByRole("dialog", { name: "生成试卷" });
    await dialog.getByText("已选 5 道题，会按购物车顺序放进「试题」题块。").waitFor();
    expect(await dialog.getByLabel("试卷名称").inputValue()).toBe("新建试卷");
    await dialog.getByLabel("试卷名称").fill("   ");
    expect(await dialog.getByRole("button", { name: "创建试卷" }).isDisabled()).toBe(true);
    await dialog.getByLabel("试卷名称").fill("组卷测验");
    await dialog.getByLabel("时长（分钟）").fill("");

    // The third question goes away behind the screen's back.
    expect((await api("DELETE", `/api/q/questions/${idOf(ids, "组卷题05")}`)).status).toBeLessThan(300);
    await dialog.getByRole("button", { name: "创建试卷" }).click();
    await page.getByText(/^试卷已创建，但只加入了 2\/5 道题：.+。请到试卷里补充剩余题目。$/).waitFor();
    await page.waitForURL(/\/q\/papers\/[^/]+$/);
    const paperId = new URL(page.url()).pathname.split("/").at(-1) ?? "";
    expect(await paperOf(paperId)).toMatchObject({
      title: "组卷测验",
      timeLimit: 0,
      totalScore: 100,
      sections: [
        {
          title: "试题",
          items: five.slice(0, 2).map((title) => ({ questionId: idOf(ids, title), score: null })),
        },
      ],
    });

    // Back in the composer, the cart starts empty.
    await page.goBack();
    await page.getByRole("heading", { name: "组卷", level: 1 }).waitFor();
    await cartCard(page).getByText("从右侧题目点「加入」，这里会按顺序显示。").waitFor();
  });

  it("creates a complete paper and has no serious accessibility violation on the screen, panel and dialog", async () => {
    const { page } = await openComposer();
    const serious = () => seriousViolations(page);
    expect(await serious()).toEqual([]);

    await addToCart(page, ["组卷题03", "组卷题12"]);
    await page.getByRole("button", { name: "打开购物车" }).click();
    const panel = page.getByRole("dialog", { name: /^购物车/ });
    await panel.getByText("组卷题12").waitFor();
    expect(await serious()).toEqual([]);
    await panel.getByRole("button", { name: "生成试卷（2）" }).click();

    const dialog = page.getByRole("dialog", { name: "生成试卷" });
    await dialog.getByLabel("试卷名称").fill("完整组卷");
    expect(await serious()).toEqual([]);
    await dialog.getByRole("button", { name: "创建试卷" }).click();
    await page.getByText("已创建试卷「完整组卷」，共 2 道题").waitFor();
    await page.waitForURL(/\/q\/papers\/[^/]+$/);
    const paperId = new URL(page.url()).pathname.split("/").at(-1) ?? "";
    expect(await paperOf(paperId)).toMatchObject({
      timeLimit: 120,
      totalScore: 100,
      sections: [
        {
          title: "试题",
          items: [{ questionId: idOf(ids, "组卷题03") }, { questionId: idOf(ids, "组卷题12") }],
        },
      ],
    });
    // Three accessibility scans take most of a minute on a busy machine.
  }, 150_000);
});
