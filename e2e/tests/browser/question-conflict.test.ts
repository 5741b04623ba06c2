// Two teachers on one question, each in a browser context of their own: the later save meets the
// earlier one, keeps what was typed, compares the two field by field with the differences marked,
// and either takes theirs or saves over it from the new revision. No serious accessibility violation.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";
import { chooseOption, chosenValue } from "../support/select.js";

type StoredQuestion = { revision?: number; difficulty: string; tags?: { kind: string; value: string }[] };

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const suite = browserSuite();
const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);
const stored = async (id: string) => (await api("GET", `/api/q/questions/${id}`)).json as StoredQuestion;

let other: BrowserContext;
beforeAll(async () => {
  other = await suite.browser.newContext();
});
afterAll(async () => {
  await other?.close();
});

async function createQuestion(title: string): Promise<string> {
  const answer = await api("POST", "/api/q/questions", {
    type: "single_choice",
    title: doc(title),
    answer: null,
    analysis: doc("代入检验"),
    difficulty: "medium",
    options: [
      { label: "A", value: doc("1"), isAnswer: true },
      { label: "B", value: doc("2"), isAnswer: false },
    ],
  });
  return (answer.json as { id: string }).id;
}

/** The question's editor in a tab of `context`, signed in, ready to save. */
async function openEditor(context: BrowserContext, id: string): Promise<Page> {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${suite.server.url}/q/questions/${id}`);
  await signInIfAsked(page);
  await page.getByRole("button", { name: "保存题目" }).waitFor();
  return page;
}

async function setKnowledgeTags(page: Page, text: string): Promise<void> {
  await page.getByText("标签（知识点 / 来源 / 年份 / 考试类型，逗号分隔可多个）").click();
  await page.getByLabel("知识点").fill(text);
}

/** A colleague saves the question harder first; the page's own save then meets their revision. */
async function saveMeetsColleague(id: string, page: Page): Promise<void> {
  const colleague = await openEditor(other, id);
  await chooseOption(colleague.getByLabel("难度"), "hard");
  await colleague.getByRole("button", { name: "保存题目" }).click();
  await colleague.waitForURL(/\/q\/questions$/);
  await colleague.close();

  await chooseOption(page.getByLabel("难度"), "easy");
  await setKnowledgeTags(page, "函数");
  await page.getByRole("button", { name: "保存题目" }).click();
  await page.getByRole("heading", { name: "保存冲突" }).waitFor();
}

describe("a save that meets a colleague's newer version", () => {
  it("keeps the typing, compares field by field, and takes theirs on 放弃我的修改", async () => {
    const id = await createQuestion("冲突甲");
    const page = await openEditor(suite.context, id);
    await saveMeetsColleague(id, page);

    await expect(page.getByRole("alert").filter({ hasText: "当前版本 2" }).textContent()).resolves.toContain(
      "该题目已被其他人修改（当前版本 2）",
    );
    expect(await chosenValue(page.getByLabel("难度"))).toBe("easy");
    expect(await page.getByLabel("知识点").inputValue()).toBe("函数");
    expect((await stored(id)).difficulty).toBe("hard");

    await page.getByRole("button", { name: "查看对方的修改" }).click();
    const table = page.getByRole("table");
    await table.waitFor();
    const differs = await table
      .locator('tr[data-differs="true"]')
      .evaluateAll((rows) => rows.map((row) => row.getAttribute("data-field")));
    expect(differs).toEqual(["tags", "difficulty"]);
    const difficulty = table.locator('tr[data-field="difficulty"] td');
    expect(await difficulty.allInnerTexts()).toEqual(["简单", "困难"]);
    expect(await table.locator('tr[data-field="title"] td').allInnerTexts()).toEqual(["冲突甲", "冲突甲"]);
    expect(await seriousViolations(page)).toEqual([]);

    await page.getByRole("button", { name: "放弃我的修改" }).click();
    await page.getByRole("heading", { name: "保存冲突" }).waitFor({ state: "detached" });
    expect(await chosenValue(page.getByLabel("难度"))).toBe("hard");
    await chooseOption(page.getByLabel("难度"), "medium");
    await page.getByRole("button", { name: "保存题目" }).click();
    await page.waitForURL(/\/q\/questions$/);
    expect(await stored(id)).toMatchObject({ difficulty: "medium", revision: 3 });
  });

  it("saves over theirs on 以我的为准保存, as a revision of its own", async () => {
    const id = await createQuestion("冲突乙");
    const page = await openEditor(suite.context, id);
    await saveMeetsColleague(id, page);
    await page.getByRole("button", { name: "以我的为准保存" }).click();
    await page.waitForURL(/\/q\/questions$/);
    expect(await stored(id)).toMatchObject({
      difficulty: "easy",
      revision: 3,
      tags: [{ kind: "knowledge", value: "函数" }],
    });
  });
});
