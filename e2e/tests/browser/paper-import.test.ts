// The quick-parse import in Chromium against a varnel-server: a sample paper pasted into the rich
// input, previewed as a snapshot that later edits and "清空内容" leave alone, imported in one request,
// landing in the new paper; no serious accessibility violation.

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

const generalPaper = readFileSync(join(repoRoot, "..", "shared", "samples", "paper-general.txt"), "utf8");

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

it("previews a pasted paper, keeps the preview through later edits, imports it and opens the new paper", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}/q/papers/fast`);
  await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
  await page.getByRole("heading", { name: "快速解析导入", level: 1 }).waitFor();
  await page.locator("#paper-parse-editor").waitFor();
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
  const sections = preview.getByRole("listitem");
  const previewText = async () => (await sections.allInnerTexts()).map((t) => t.split("\n").filter(Boolean));
  const expected = [
    ["一、单项选择", "2 道题", "1. 我国面积最大的省级行政区是（ ）", "2. 被称为“世界屋脊”的是（ ）"],
    [
      "二、判断与简答",
      "2 道题",
      "1. 长江是我国第一长河，请简述其对沿岸经济发展的意义。",
      "2. 阅读材料，回答问题。",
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
  await page.waitForURL(/\/q\/papers\/[^/]+$/);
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
  await context.close();
  // Two accessibility scans of a page holding the editor take most of a minute on a busy machine.
}, 150_000);
