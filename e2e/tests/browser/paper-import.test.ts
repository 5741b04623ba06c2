// The quick-parse import in Chromium against a varnel-server: a sample paper pasted into the rich
// input, previewed as a snapshot that later edits and "清空内容" leave alone, imported in one request,
// landing in the new paper; the maths sample as teachers print it (scores, options side by side,
// dollar formulas, a fill-in section) imported with its scores, types and formulas; a paper typed by
// hand; no serious accessibility violation.

import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchChromium } from "../support/browser.js";
import { seriousViolations } from "../support/browser-suite.js";
import { repoRoot, webDist } from "../support/paths.js";

let server: RunningServer;
let browser: Browser;
let token: string;

const sample = (name: string) => readFileSync(join(repoRoot, "..", "shared", "samples", name), "utf8");
const generalPaper = sample("paper-general.txt");

/** The maths sample as printed papers hold it: options side by side and formulas between dollars. */
function printedMathPaper(): string {
  const edits: [string, string][] = [
    ["A. {1}\nB. {2, 3}\nC. {1, 2, 3, 4}\nD. ∅", "A. {1}　　B. {2, 3}　　C. {1, 2, 3, 4}　　D. ∅"],
    ["A. (1, +∞)\nB. [1, +∞)\nC. (−∞, 1]\nD. R", "A. (1, +∞)　　B. [1, +∞)\nC. (−∞, 1]　　D. R"],
    ["若 log₂ x = 3，则", "若$\\log_2 x = 3$，则"],
  ];
  return edits.reduce((text, [from, to]) => {
    if (!text.includes(from)) throw new Error(`the maths sample no longer holds ${JSON.stringify(from)}`);
    return text.replace(from, to);
  }, sample("paper-math.txt"));
}

beforeAll(async () => {
  server = await startServer({ webDir: webDist });
  token = await signIn(server.url);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

/** Pastes plain text into the editable element the way a clipboard paste arrives. */
async function pasteText(page: Page, selector: string, text: string): Promise<void> {
  await page.locator(selector).click();
  await page.locator(selector).evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    element.dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
    );
  }, text);
}

async function openImport(): Promise<{ page: Page; close: () => Promise<void> }> {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}/q/papers/fast`);
  await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
  await page.getByRole("heading", { name: "快速解析导入", level: 1 }).waitFor();
  await page.locator("#paper-parse-editor").waitFor();
  return { page, close: () => context.close() };
}

/** Each preview section's lines: title, chips, notes, then per question its text and its type and score. */
async function previewLines(page: Page): Promise<string[][]> {
  const sections = page.getByRole("region", { name: "解析结果预览" }).getByRole("listitem");
  return (await sections.allInnerTexts()).map((t) =>
    t
      .split("\n")
      .map((l) => l.trim())
      .filter(Boolean),
  );
}

it("previews a pasted paper, keeps the preview through later edits, imports it and opens the new paper", async () => {
  const { page, close } = await openImport();
  await page.getByText("点击“生成预览”查看解析情况").waitFor();
  const previewButton = page.getByRole("button", { name: "生成预览" });
  expect(await previewButton.isDisabled()).toBe(true);
  expect(await seriousViolations(page)).toEqual([]);

  // Text typed and deleted again by hand still counts as content.
  await page.locator("#paper-parse-editor").click();
  await page.keyboard.type("甲");
  await page.keyboard.press("Backspace");
  expect(await previewButton.isEnabled()).toBe(true);

  await pasteText(page, "#paper-parse-editor", generalPaper);
  await page.locator("#paper-parse-editor").getByText("三、附加题").waitFor();
  await previewButton.click();
  const preview = page.getByRole("region", { name: "解析结果预览" });
  await preview.getByText("八年级地理与常识单元测验").waitFor();
  const previewText = () => previewLines(page);
  // Numbered as the paper numbers them, across its sections.
  const expected = [
    [
      "一、单项选择",
      "2 道题",
      "1. 我国面积最大的省级行政区是（ ）",
      "单选题 · 未设分值",
      "2. 被称为“世界屋脊”的是（ ）",
      "单选题 · 未设分值",
    ],
    [
      "二、判断与简答",
      "2 道题",
      "3. 长江是我国第一长河，请简述其对沿岸经济发展的意义。",
      "简答题 · 未设分值",
      "4. 阅读材料，回答问题。",
      "综合题 · 未设分值",
    ],
    ["三、附加题", "0 道题"],
  ];
  await preview.getByText("题块预览 (3)").waitFor();
  expect(await previewText()).toEqual(expected);
  expect(await seriousViolations(page)).toEqual([]);

  // The preview is a snapshot: typing changes nothing until asked again; clearing keeps it too.
  await page.locator("#paper-parse-editor").press("Control+End");
  await page.keyboard.press("Enter");
  await page.keyboard.type("四、新加题块");
  expect(await previewText()).toEqual(expected);
  await page.getByRole("button", { name: "清空内容" }).click();
  expect((await page.locator("#paper-parse-editor").innerText()).trim()).toBe("");
  expect(await previewButton.isDisabled()).toBe(true);
  expect(await previewText()).toEqual(expected);

  const sent = page.waitForRequest((r) => r.method() === "POST" && r.url().endsWith("/api/q/papers/import"));
  await page.getByRole("button", { name: "确认导入" }).click();
  const request = (await sent).postDataJSON() as { title: string; sections: { title: string }[] };
  expect(request.sections.map((s) => s.title)).toEqual(["一、单项选择", "二、判断与简答", "三、附加题"]);
  await page.getByText("试卷导入成功").waitFor();
  await page.waitForURL(/\/q\/papers\/(?!fast$)[^/]+$/);
  const paperId = new URL(page.url()).pathname.split("/").at(-1) ?? "";
  const { json } = await bankRequest(server.url, token, "GET", `/api/q/papers/${paperId}`);
  const paper = json as {
    title: string;
    sections: { title: string; items: { question: { type: string } }[] }[];
  };
  expect(paper.title).toBe("八年级地理与常识单元测验");
  expect(paper.sections.map((s) => [s.title, s.items.map((i) => i.question.type)])).toEqual([
    ["一、单项选择", ["single_choice", "single_choice"]],
    ["二、判断与简答", ["short_answer", "composite"]],
    ["三、附加题", []],
  ]);
  await close();
  // Two accessibility scans of a page holding the editor take most of a minute on a busy machine.
}, 150_000);

type StoredPaper = {
  sections: {
    title: string;
    items: {
      score: number | null;
      question: {
        type: string;
        title: { content?: { content?: { type: string; text?: string; attrs?: { latex?: string } }[] }[] };
        options?: { label: string; isAnswer?: boolean }[];
      };
    }[];
  }[];
};

it("imports the maths sample as printed, with its scores, types and formulas; a paper typed by hand too", async () => {
  const { page, close } = await openImport();
  await pasteText(page, "#paper-parse-editor", printedMathPaper());
  await page.locator("#paper-parse-editor").getByText("三、解答题（共 20 分）").waitFor();
  // The pasted formula is typeset in the paste area already.
  expect(await page.locator('#paper-parse-editor [data-type="math-inline"]').count()).toBe(1);
  await page.getByRole("button", { name: "生成预览" }).click();
  const preview = page.getByRole("region", { name: "解析结果预览" });
  await preview.getByText("总分：50 分").waitFor();
  const lines = await previewLines(page);
  expect(lines.map((section) => section.slice(0, 3))).toEqual([
    ["一、选择题（每题 5 分，共 20 分）", "4 道题", "20 分"],
    ["二、填空题（每题 5 分，共 10 分）", "2 道题", "10 分"],
    ["三、解答题（共 20 分）", "1 道题", "20 分"],
  ]);
  expect(lines[1]?.slice(3)).toEqual([
    "5. 若",
    "填空题 · 5 分",
    "6. 函数 y = x² − 4x + 3 的最小值为 ______。",
    "填空题 · 5 分",
  ]);
  // The questions past the first three show on request, each with its type and score.
  await preview.getByText("... 及另外 1 道题目").click();
  await preview.getByText("多选题 · 5 分").waitFor();
  expect(await seriousViolations(page)).toEqual([]);

  await page.getByRole("button", { name: "确认导入" }).click();
  await page.getByText("试卷导入成功").waitFor();
  await page.waitForURL(/\/q\/papers\/(?!fast$)[^/]+$/);
  const paperId = new URL(page.url()).pathname.split("/").at(-1) ?? "";
  const { json } = await bankRequest(server.url, token, "GET", `/api/q/papers/${paperId}`);
  const items = (json as StoredPaper).sections.flatMap((s) => s.items);
  expect(items.map((i) => [i.question.type, i.score])).toEqual([
    ["single_choice", 5],
    ["single_choice", 5],
    ["single_choice", 5],
    ["multiple_choice", 5],
    ["fill_in_the_blank", 5],
    ["fill_in_the_blank", 5],
    ["composite", 20],
  ]);
  const options = (n: number) => items[n]?.question.options?.map((o) => `${o.label}${o.isAnswer ? "*" : ""}`);
  expect([options(0), options(1)]).toEqual([
    ["A", "B*", "C", "D"],
    ["A", "B*", "C", "D"],
  ]);
  const stem = items[4]?.question.title.content?.[0]?.content ?? [];
  expect(stem.map((n) => (n.type === "mathInline" ? { formula: n.attrs?.latex } : n.text))).toEqual([
    "若",
    { formula: "\\log_2 x = 3" },
    "，则 x = ______。",
  ]);

  // Typed by hand: "1. " stays a numbered line, so each number is a question of its own.
  await page.goto(`${server.url}/q/papers/fast`);
  await page.locator("#paper-parse-editor").click();
  for (const typed of ["二、填空题", "3. 甲的值是 ____", "4. 乙的值是 ____"]) {
    await page.keyboard.type(typed);
    await page.keyboard.press("Enter");
  }
  expect(await page.locator("#paper-parse-editor ol").count()).toBe(0);
  // Previewed right after the last key: every typed line is read.
  await page.getByRole("button", { name: "生成预览" }).click();
  await preview.getByText("题块预览 (1)").waitFor();
  expect(await previewLines(page)).toEqual([
    [
      "二、填空题",
      "2 道题",
      "3. 甲的值是 ____",
      "填空题 · 未设分值",
      "4. 乙的值是 ____",
      "填空题 · 未设分值",
    ],
  ]);
  await close();
}, 150_000);
