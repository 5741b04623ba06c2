// The categories screen in Chromium against a seeded varnel-server: a child category created through
// the dialog, moved up and renamed, its order kept after a reload; a tag renamed into an existing one
// merges and says so; deletes behind a confirmation; a refused save keeps the dialog; no serious
// accessibility violation.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { chooseOption, chosenValue, optionTexts } from "../support/select.js";

type CategoryRecord = { id: string; name: string; parentId: string | null; sortOrder: number };
type TagUsage = { kind: string; value: string; count: number };

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);

async function createCategory(name: string, parentId: string | null, sortOrder: number): Promise<string> {
  const { status, json } = await api("POST", "/api/q/categories", { name, parentId, sortOrder });
  const id = (json as { id?: unknown } | null)?.id;
  if (status >= 300 || typeof id !== "string") throw new Error(`seeding ${name} failed with HTTP ${status}`);
  return id;
}

async function seedQuestion(title: string, tags: { kind: string; value: string }[]): Promise<void> {
  const text = (t: string) => ({
    type: "doc",
    content: [{ type: "paragraph", content: [{ type: "text", text: t }] }],
  });
  const { status } = await api("POST", "/api/q/questions", {
    type: "short_answer",
    title: text(title),
    answer: text("答案"),
    analysis: null,
    categoryId: null,
    difficulty: "easy",
    options: [],
    tags,
  });
  if (status >= 300) throw new Error(`seeding ${title} failed with HTTP ${status}`);
}

const categories = async () => (await api("GET", "/api/q/categories")).json as CategoryRecord[];
const tagUsage = async () => (await api("GET", "/api/q/question-tags")).json as TagUsage[];

const suite = browserSuite(async () => {
  const algebra = await createCategory("代数", null, 0);
  await createCategory("几何", null, 1);
  await createCategory("方程", algebra, 0);
  await createCategory("待删除", null, 2);
  await seedQuestion("函数题一", [{ kind: "knowledge", value: "函数" }]);
  await seedQuestion("函数题二", [
    { kind: "knowledge", value: "函数" },
    { kind: "source", value: "课本" },
  ]);
  await seedQuestion("函数题三", [
    { kind: "knowledge", value: "函数概念" },
    { kind: "source", value: "旧卷" },
  ]);
});

async function openScreen(): Promise<Page> {
  const page = await suite.open("/q/categories");
  await page.getByRole("heading", { name: "分类", exact: true, level: 1 }).waitFor();
  await page.locator("tbody tr").first().getByRole("cell").nth(1).waitFor();
  return page;
}

/** The table's names in row order, indented ones marked with their level. */
async function treeNames(page: Page): Promise<string[]> {
  const cells = await page.locator("tbody tr td:nth-child(2)").allTextContents();
  return cells.map((cell) => cell.trim());
}

const activeLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label"));

describe("the categories screen", () => {
  it("creates a child category, moves it up, keeps the order after a reload and renames it", async () => {
    const page = await openScreen();
    await page.getByRole("button", { name: "新建分类" }).click();
    const dialog = page.getByRole("dialog", { name: "新建分类" });
    await dialog.getByLabel("名称").fill("不等式");
    await chooseOption(dialog.getByLabel("父级分类"), { label: "代数" });
    await dialog.getByLabel("排序").fill("5");
    await dialog.getByRole("button", { name: "保存" }).click();
    await page.getByText("分类创建成功").waitFor();
    await dialog.waitFor({ state: "detached" });
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("新建分类");
    await page.getByRole("cell", { name: "不等式", exact: true }).waitFor();
    expect(await treeNames(page)).toEqual(["代数", "└─方程", "└─不等式", "几何", "待删除"]);

    // The first child cannot move up, the last root cannot move down.
    expect(await page.getByRole("button", { name: "上移方程" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "下移待删除" }).isDisabled()).toBe(true);

    const reorder = page.waitForRequest((r) => r.url().endsWith("/api/q/categories/reorder"));
    await page.getByRole("button", { name: "上移不等式" }).click();
    const sent = (await reorder).postDataJSON() as { id: string; sortOrder: number }[];
    const byName = new Map((await categories()).map((c) => [c.name, c]));
    expect(sent).toEqual([
      { id: byName.get("不等式")?.id, sortOrder: 0, baseRevision: expect.any(Number) },
      { id: byName.get("方程")?.id, sortOrder: 1, baseRevision: expect.any(Number) },
    ]);
    await page.reload();
    await page.getByRole("cell", { name: "不等式", exact: true }).waitFor();
    expect(await treeNames(page)).toEqual(["代数", "└─不等式", "└─方程", "几何", "待删除"]);

    // Collapsing the parent hides its children; expanding shows them again.
    await page.getByRole("button", { name: "折叠代数" }).click();
    expect(await treeNames(page)).toEqual(["代数", "几何", "待删除"]);
    await page.getByRole("button", { name: "展开代数" }).press("Enter");
    expect(await treeNames(page)).toEqual(["代数", "└─不等式", "└─方程", "几何", "待删除"]);

    // Editing a parent never offers itself or its children as its parent.
    await page.getByRole("button", { name: "编辑代数" }).click();
    const parentEdit = page.getByRole("dialog", { name: "编辑分类" });
    const offered = await optionTexts(parentEdit.getByLabel("父级分类"));
    expect(offered.map((o) => o.replace(/[\s\u00a0└]/g, ""))).toEqual(["无(顶级分类)", "几何", "待删除"]);
    await page.keyboard.press("Escape");
    await parentEdit.waitFor({ state: "detached" });
    expect(await activeLabel(page)).toBe("编辑代数");

    await page.getByRole("button", { name: "编辑不等式" }).click();
    const edit = page.getByRole("dialog", { name: "编辑分类" });
    expect(await chosenValue(edit.getByLabel("父级分类"))).toBe(byName.get("代数")?.id);
    await edit.getByLabel("名称").fill("不等式与方程组");
    await edit.getByLabel("名称").press("Enter");
    await page.getByText("分类更新成功").waitFor();
    await edit.waitFor({ state: "detached" });
    // Focus is back on the row's own button, which now carries the new name.
    expect(await activeLabel(page)).toBe("编辑不等式与方程组");
    await page.getByRole("cell", { name: "不等式与方程组", exact: true }).waitFor();
    const renamed = (await categories()).find((c) => c.name === "不等式与方程组");
    expect(renamed).toMatchObject({ parentId: byName.get("代数")?.id, sortOrder: 0 });
  });

  it("merges a renamed tag into an existing one of its kind and says so", async () => {
    const page = await openScreen();
    const knowledge = page.getByRole("region", { name: "知识点" });
    await knowledge.getByRole("heading", { name: "知识点 · 2" }).waitFor();
    await knowledge.getByRole("button", { name: "重命名/合并 函数概念" }).click();
    const input = knowledge.getByRole("textbox", { name: "重命名标签 函数概念" });
    expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);
    await input.fill(" 函数 ");
    await knowledge.getByText("「函数」已存在（2 题），保存后将合并到该标签。").waitFor();
    // Asked first, naming how many questions are rewritten; 返回 sends nothing.
    await input.press("Enter");
    const ask = knowledge.getByRole("alert");
    await ask
      .getByText("将改写使用「函数概念」的 1 道题，把标签合并到「函数」（已有 2 道题）。确定吗？")
      .waitFor();
    await ask.getByRole("button", { name: "返回" }).click();
    await ask.waitFor({ state: "detached" });
    expect((await tagUsage()).filter((t) => t.kind === "knowledge")).toHaveLength(2);
    await input.press("Enter");
    await ask.getByRole("button", { name: "确定合并" }).click();
    await page.getByText("已更新 1 道题的标签").waitFor();
    await knowledge.getByRole("heading", { name: "知识点 · 1" }).waitFor();
    expect(await knowledge.getByRole("listitem").allInnerTexts()).toEqual([
      expect.stringMatching(/^函数\s*3 题/),
    ]);
    expect((await tagUsage()).filter((t) => t.kind === "knowledge")).toEqual([
      { kind: "knowledge", value: "函数", count: 3 },
    ]);

    // The search narrows the rows; a search with no match says so.
    const section = page.getByRole("region", { name: "标签管理" });
    await page.getByRole("searchbox", { name: "搜索标签" }).fill("课");
    expect(await section.getByRole("listitem").allInnerTexts()).toEqual([expect.stringMatching(/^课本/)]);
    await page.getByRole("searchbox", { name: "搜索标签" }).fill("没有这个");
    await page.getByText("没有匹配的标签。").waitFor();
  });

  it("deletes a category and a tag only after confirming", async () => {
    const page = await openScreen();
    await page.getByRole("button", { name: "删除待删除" }).click();
    const confirm = page.getByRole("dialog").filter({ hasText: "确定要删除此分类吗？" });
    await confirm.getByRole("button", { name: "取消" }).click();
    await confirm.waitFor({ state: "detached" });
    expect((await categories()).some((c) => c.name === "待删除")).toBe(true);
    await page.getByRole("button", { name: "删除待删除" }).click();
    await confirm.getByRole("button", { name: "确定" }).click();
    await page.getByText("分类删除成功").waitFor();
    await page.getByRole("cell", { name: "待删除", exact: true }).waitFor({ state: "detached" });
    expect((await categories()).some((c) => c.name === "待删除")).toBe(false);

    await page.getByRole("button", { name: "删除标签 旧卷" }).click();
    const tagConfirm = page.getByRole("dialog").filter({ hasText: "删除标签确认" });
    await tagConfirm.getByText("将从使用「旧卷」的 1 道题中移除该标签，题目本身不受影响。").waitFor();
    await tagConfirm.getByRole("button", { name: "确定" }).click();
    await page.getByText("已从 1 道题移除标签").waitFor();
    await page.getByRole("button", { name: "删除标签 旧卷" }).waitFor({ state: "detached" });
    expect((await tagUsage()).some((t) => t.value === "旧卷")).toBe(false);
  });

  it("keeps the dialog open with its input when the save fails", async () => {
    const page = await openScreen();
    const doomed = await createCategory("临时父级", null, 9);
    await page.reload();
    await page.getByRole("button", { name: "新建分类" }).click();
    const dialog = page.getByRole("dialog", { name: "新建分类" });
    await dialog.getByLabel("名称").fill("孤儿");
    await chooseOption(dialog.getByLabel("父级分类"), { label: "临时父级" });
    // The parent goes away behind the screen's back, so the server refuses the new child.
    expect((await api("DELETE", `/api/q/categories/${doomed}`)).status).toBeLessThan(300);
    await dialog.getByRole("button", { name: "保存" }).click();
    await page.getByText("父分类不存在").waitFor();
    expect(await dialog.getByLabel("名称").inputValue()).toBe("孤儿");
    expect(await dialog.getByRole("button", { name: "保存" }).isEnabled()).toBe(true);
    expect((await categories()).some((c) => c.name === "孤儿")).toBe(false);
  });

  it("has no critical or serious accessibility violation, also with the dialog open", async () => {
    const page = await openScreen();
    await page.getByRole("region", { name: "来源" }).waitFor();
    const serious = () => seriousViolations(page);
    expect(await serious()).toEqual([]);
    await page.getByRole("button", { name: "编辑代数" }).click();
    await page.getByRole("dialog", { name: "编辑分类" }).waitFor();
    expect(await serious()).toEqual([]);
  });
});
