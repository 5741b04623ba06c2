// The papers in Chromium against a seeded varnel-server: a paper created from the list and laid out
// in edit mode, questions added through the picker with one add failing; Alt-key reorders, a move
// across sections and scores whose total survives a reload; the plain export's toast counting what it
// left out; the items' sum against the stated total, one score for a section, publishing; a paper
// deleted without its questions; no serious accessibility violation on the list or the view.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { chooseOption } from "../support/select.js";

const questionIds: string[] = [];

type Detail = {
  title: string;
  timeLimit: number | null;
  totalScore: number | null;
  sections: {
    id: string;
    title: string;
    items: { id: string; questionId: string; score: number | null }[];
  }[];
};

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);

async function created(method: string, path: string, body: unknown): Promise<string> {
  const { status, json } = await api(method, path, body);
  const id = (json as { id?: unknown } | null)?.id;
  if (status >= 300 || typeof id !== "string") throw new Error(`${path} failed with HTTP ${status}`);
  return id;
}

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const seedQuestion = (title: string) =>
  created("POST", "/api/q/questions", {
    type: "short_answer",
    title: doc(title),
    answer: doc("答案"),
    analysis: null,
    categoryId: null,
    difficulty: "medium",
    options: [],
    tags: [],
  });

const paperDetail = async (id: string) => (await api("GET", `/api/q/papers/${id}`)).json as Detail;

/** A paper with sections titled as given, each holding the questions at the given seed positions. */
async function seedPaper(title: string, sections: [string, number[]][]): Promise<string> {
  const paperId = await created("POST", "/api/q/papers", { title, description: "", timeLimit: 60 });
  for (const [sectionTitle, questions] of sections) {
    const sectionId = await created("POST", "/api/q/paper-sections", { paperId, title: sectionTitle });
    for (const at of questions)
      await created("POST", "/api/q/paper-items", { sectionId, questionId: questionIds[at] });
  }
  return paperId;
}

const suite = browserSuite(async () => {
  for (let i = 1; i <= 12; i++) questionIds.push(await seedQuestion(`卷题${i}`));
});

const open = (path: string) => suite.open(path);

// The toasts belong to the frame, not to these screens.
const serious = (page: Page) => seriousViolations(page, { exclude: "[data-sonner-toaster]" });

/** The item rows' ids in screen order, per section. */
const screenItems = (page: Page) =>
  page
    .locator("[data-paper-section]")
    .evaluateAll((sections) =>
      sections.map((s) =>
        [...s.querySelectorAll<HTMLElement>("[data-paper-item]")].map((i) => i.dataset.paperItem),
      ),
    );

const focusedItem = (page: Page) =>
  page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.paperItem ?? null);

describe("the papers", () => {
  it("creates a paper from the list and lays out its first section", async () => {
    const page = await open("/q/papers");
    await page.getByText("还没有试卷").waitFor();
    await page.getByRole("button", { name: "新建试卷" }).first().click();
    const form = page.getByRole("dialog", { name: "新建试卷" });
    await form.getByLabel("标题").fill("期");
    await form.getByRole("button", { name: "创建并去排版" }).click();
    await form.getByText("标题至少需要 2 个字符").waitFor();
    await form.getByLabel("标题").fill("期末考试");
    await form.getByRole("button", { name: "创建并去排版" }).click();
    await page.getByText("试卷已创建").waitFor();
    await page.waitForURL(/\/q\/papers\/[^/]+$/);
    const paperId = new URL(page.url()).pathname.split("/").pop() as string;
    expect(await paperDetail(paperId)).toMatchObject({ title: "期末考试", timeLimit: 120, totalScore: 100 });

    await page.getByText("这份试卷还没有题块").waitFor();
    await page.getByRole("button", { name: "进入编辑" }).click();
    await page.getByRole("button", { name: "添加第一个题块" }).click();
    const title = page.getByLabel("第 1 个题块的标题");
    await title.waitFor();
    expect(await title.inputValue()).toBe("新题块");
    const renamed = page.waitForRequest(
      (r) => r.method() === "POST" && r.url().includes("/api/q/paper-sections/"),
    );
    await title.fill("  一、简答题 ");
    await title.press("Tab");
    expect((await renamed).postDataJSON()).toMatchObject({ title: "一、简答题" });
    await page.getByText("已新增题块").waitFor();
    expect(await serious(page)).toEqual([]);
  });

  it("adds picked questions one after another and reports the one whose add failed", async () => {
    const paperId = await seedPaper("选题卷", [["一、简答题", []]]);
    const page = await open(`/q/papers/${paperId}`);
    await page.getByRole("button", { name: "编辑内容" }).click();

    // Two from the first page and one from the second, the last deleted behind the screen's back.
    await page.getByRole("button", { name: "添加题目" }).click();
    const picker = page.getByRole("dialog", { name: "添加题目" });
    await picker.getByText("共 12 道 · 第 1 / 2 页").waitFor();
    const boxes = picker.getByRole("checkbox", { name: /^选择题目：/ });
    const pickName = async (at: number) => ((await boxes.nth(at).getAttribute("aria-label")) ?? "").slice(5);
    const first = await pickName(3);
    const second = await pickName(0);
    await boxes.nth(3).click();
    await picker.locator("li", { has: page.getByRole("checkbox", { name: `选择题目：${second}` }) }).click();
    await picker.getByRole("button", { name: "下一页" }).click();
    await picker.getByText("共 12 道 · 第 2 / 2 页").waitFor();
    const gone = await pickName(0);
    await boxes.nth(0).click();
    await picker.getByText("已选 3 道").waitFor();
    expect((await api("DELETE", `/api/q/questions/${gone}`)).status).toBeLessThan(300);

    await picker.getByRole("button", { name: "添加所选（3）" }).click();
    await page.getByText("已添加 2 道题目").waitFor();
    await page.getByText("1 道题目添加失败：题目不存在，可重试。").waitFor();
    await picker.waitFor({ state: "detached" });
    const detail = await paperDetail(paperId);
    expect(detail.sections[0]?.items.map((i) => i.questionId)).toEqual([first, second]);
    await page.getByText("2 道题 · 合计 0 分").waitFor();

    // Reopened with an empty selection: the questions already in the paper are ticked and locked.
    await page.getByRole("button", { name: "添加题目" }).click();
    await picker.getByText("已选 0 道").waitFor();
    await picker.getByRole("button", { name: "上一页" }).click();
    await picker.getByText("全选本页（8）").waitFor();
    expect(await picker.getByRole("checkbox", { name: "已在试卷中" }).count()).toBe(2);
    await picker.getByLabel("全选本页（8）").click();
    await picker.getByText("已选 8 道").waitFor();
    expect(await serious(page)).toEqual([]);
    await picker.getByRole("button", { name: "取消" }).click();
    await picker.waitFor({ state: "detached" });

    // The question opens in the bank's editor inside a dialog; cancelling closes it.
    await page.getByRole("button", { name: "编辑题目内容" }).first().click();
    const editor = page.getByRole("dialog", { name: "修改题目" });
    await editor.getByRole("button", { name: "保存题目" }).waitFor();
    await editor.getByRole("button", { name: "取消" }).click();
    await editor.waitFor({ state: "detached" });

    expect(await serious(page)).toEqual([]);
  });

  it("reorders with Alt+arrows, moves items across sections and keeps the scores' total after a reload", async () => {
    const paperId = await seedPaper("排序卷", [
      ["甲块", [6, 7, 8]],
      ["乙块", [9]],
    ]);
    const seeded = await paperDetail(paperId);
    const [a, b, c] = seeded.sections[0]?.items.map((i) => i.id) ?? [];
    const [d] = seeded.sections[1]?.items.map((i) => i.id) ?? [];
    const [sectionA, sectionB] = seeded.sections.map((s) => s.id);

    const page = await open(`/q/papers/${paperId}`);
    await page.getByText("只读预览").waitFor();
    await page.getByRole("navigation", { name: "面包屑" }).getByText("排序卷").waitFor();
    await page.getByRole("button", { name: "编辑内容" }).click();
    await page.getByText("编辑模式：增删/排序/跨题块移动；Alt+↑↓ 移动，Alt+Shift+↑↓ 换块").waitFor();
    expect(await page.getByRole("button", { name: "上移题块" }).first().isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "下移题目" }).nth(2).isDisabled()).toBe(true);

    const reorders: { url: string; body: unknown }[] = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/reorder")) reorders.push({ url: r.url(), body: r.postDataJSON() });
    });

    // Alt+Down inside the score field moves nothing; on the focused row Alt+Up moves the row only.
    const row = (id: string | undefined) => page.locator(`[data-paper-item="${id}"]`);
    await row(b).getByLabel("本题分值").press("Alt+ArrowDown");
    await row(b).focus();
    await page.keyboard.press("Alt+ArrowUp");
    await expect.poll(() => screenItems(page)).toEqual([[b, a, c], [d]]);
    expect(await focusedItem(page)).toBe(b);

    // Alt+Shift+Down sends the row to the next section.
    await page.keyboard.press("Alt+Shift+ArrowDown");
    await page.getByText("题目已移动到目标题块").waitFor();
    await expect
      .poll(() => screenItems(page))
      .toEqual([
        [a, c],
        [d, b],
      ]);

    // The menu lists every section and marks the row's own as current.
    await row(d).getByRole("button", { name: "移动到其他题块" }).click();
    const menu = page.getByRole("menu");
    expect(await menu.getByRole("menuitem", { name: /乙块/ }).getAttribute("aria-disabled")).toBe("true");
    await menu.getByRole("menuitem", { name: "甲块" }).click();
    await expect.poll(() => screenItems(page)).toEqual([[a, c, d], [b]]);

    // The last row of the first section cannot move down, and its section does not move for it.
    await row(d).focus();
    await page.keyboard.press("Alt+ArrowDown");
    // A focused section card moves with Alt+Up.
    await page.locator(`[data-paper-section="${sectionB}"]`).focus();
    await page.keyboard.press("Alt+ArrowUp");
    await expect
      .poll(async () => (await paperDetail(paperId)).sections.map((s) => s.id))
      .toEqual([sectionB, sectionA]);
    await expect.poll(() => screenItems(page)).toEqual([[b], [a, c, d]]);
    expect(reorders).toEqual([
      {
        url: `${suite.server.url}/api/q/paper-items/reorder`,
        body: { itemIds: [b, a, c], baseRevision: expect.any(Number) },
      },
      {
        url: `${suite.server.url}/api/q/paper-sections/reorder`,
        body: { sectionIds: [sectionB, sectionA], baseRevision: expect.any(Number) },
      },
    ]);

    for (const [id, typed] of [
      [a, "7.5"],
      [c, "5"],
      [b, "3"],
    ] as const) {
      const sent = page.waitForResponse((r) => r.url().endsWith(`/api/q/paper-items/${id}`));
      await row(id).getByLabel("本题分值").fill(typed);
      await row(id).getByLabel("本题分值").press("Tab");
      await sent;
    }
    await page.getByText("3 道题 · 合计 12 分").waitFor();
    const tile = page.getByRole("region", { name: "试卷概览" });
    await tile.getByText("总分 15 分").waitFor();
    await tile.getByText("合计分值").waitFor();

    await page.reload();
    await page.getByText("3 道题 · 合计 12 分").waitFor();
    await page.getByRole("region", { name: "试卷概览" }).getByText("总分 15 分").waitFor();
    expect((await paperDetail(paperId)).sections[1]?.items.map((i) => i.score)).toEqual([7, 5, null]);
    // Each visit starts read-only.
    await page.getByText("只读预览").waitFor();
    expect(await serious(page)).toEqual([]);
  });

  it("says what the plain Word export left out, and the buttons say how they differ", async () => {
    const para = (...content: unknown[]) => ({ type: "paragraph", content });
    const questionId = await created("POST", "/api/q/questions", {
      type: "single_choice",
      title: {
        type: "doc",
        content: [
          para(
            { type: "text", text: "若" },
            { type: "mathInline", attrs: { latex: "x^2=9" } },
            { type: "text", text: "，则 x 的值是" },
          ),
          para({ type: "image", attrs: { src: "/api/media/figure.png" } }),
        ],
      },
      options: [
        {
          label: "A",
          value: { type: "doc", content: [para({ type: "mathInline", attrs: { latex: "\\pm 3" } })] },
          isAnswer: true,
        },
        { label: "B", value: doc("3"), isAnswer: false },
      ],
      answer: doc("A"),
      analysis: null,
      categoryId: null,
      difficulty: "easy",
      tags: [],
    });
    const paperId = await created("POST", "/api/q/papers", { title: "含公式的试卷", timeLimit: 60 });
    const sectionId = await created("POST", "/api/q/paper-sections", { paperId, title: "一、选择题" });
    await created("POST", "/api/q/paper-items", { sectionId, questionId });

    const page = await open(`/q/papers/${paperId}`);
    const plain = page.getByRole("button", { name: "导出 Word", exact: true });
    await plain.hover();
    await page.getByRole("tooltip").getByText("纯文本 Word 文档：只含文字，公式与图片不导出").waitFor();
    await plain.click();
    await page
      .getByText("已导出纯文本版：其中 2 个公式、1 张图片未包含，需要时请用「导出 Word（含公式与图片）」")
      .waitFor();
    expect(await serious(page)).toEqual([]);
  });

  it("compares the stated total with the items, gives a section one score, and publishes", async () => {
    const paperId = await created("POST", "/api/q/papers", {
      title: "分值核对",
      timeLimit: 45,
      totalScore: 20,
    });
    const sectionId = await created("POST", "/api/q/paper-sections", { paperId, title: "一、解答题" });
    for (const title of ["核对一", "核对二", "核对三"]) {
      await created("POST", "/api/q/paper-items", {
        sectionId,
        questionId: await seedQuestion(title),
        score: 5,
      });
    }
    const page = await open(`/q/papers/${paperId}`);
    await page.getByText("各题分值合计 15 分，比总分 20 分少 5 分").waitFor();

    await page.getByRole("button", { name: "编辑内容" }).click();
    await page.getByRole("button", { name: "统一分值：第 1 个题块" }).click();
    await page.getByLabel("本题块 3 道题，每题分值").fill("8");
    await page.getByRole("button", { name: "应用" }).click();
    await page.getByText("已统一为每题 8 分").waitFor();
    await page.getByText("各题分值合计 24 分，比总分 20 分多 4 分").waitFor();
    const fields = page.getByRole("spinbutton", { name: "本题分值" });
    expect(
      await fields.evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value)),
    ).toEqual(["8", "8", "8"]);
    expect(await serious(page)).toEqual([]);

    await page.getByRole("button", { name: "发布试卷" }).click();
    await page.getByText("试卷已发布").waitFor();
    await page.getByRole("button", { name: "改为草稿" }).waitFor();
    const stored = (await api("GET", `/api/q/papers/${paperId}`)).json as Detail & { status: string };
    expect([stored.status, stored.timeLimit, stored.totalScore]).toEqual(["published", 45, 20]);
  });

  it("filters the list and deletes a paper without its questions", async () => {
    await seedPaper("Spring Quiz", [["一", [10]]]);
    const page = await open("/q/papers");
    const cards = page.getByRole("list", { name: "试卷列表" }).getByRole("listitem");
    await page.getByText("Spring Quiz").waitFor();
    const all = await cards.count();

    await page.getByLabel("搜索试卷标题").fill("  SPRING ");
    await page.getByText("共 1 份").waitFor();
    await chooseOption(page.getByLabel("按状态筛选"), { label: "已发布" });
    await page.getByText("没有匹配的试卷").waitFor();
    await page.getByRole("button", { name: "清除筛选" }).click();
    await page.getByText(`共 ${all} 份`).waitFor();
    expect(await serious(page)).toEqual([]);

    await page.getByRole("button", { name: "删除「Spring Quiz」" }).click();
    const dialog = page.getByRole("alertdialog", { name: "确认删除试卷？" });
    const deleted = page.waitForRequest((r) => r.method() === "DELETE");
    await dialog.getByRole("button", { name: "确认删除" }).click();
    expect(new URL((await deleted).url()).searchParams.get("deleteRelatedQuestions")).toBe("false");
    await page.getByText("试卷已删除").waitFor();
    await dialog.waitFor({ state: "detached" });
    await page.getByText(`共 ${all - 1} 份`).waitFor();
    expect((await api("GET", `/api/q/questions/${questionIds[10]}`)).status).toBe(200);
  });
});
