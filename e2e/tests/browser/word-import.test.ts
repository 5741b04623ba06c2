// Word import in Chromium against a varnel-server, on a .docx LibreOffice made from the flat ODT
// fixture: dropped on the quick-parse page it fills the editor with typeset formulas and the picture,
// lists what did not come over, and "确认导入" makes the paper; a renamed PDF is refused and the page
// keeps its text; a reading under way can be cancelled; the question editor's "导入 Word" fills the
// fast-mode text.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { repoRoot } from "../support/paths.js";

const run = promisify(execFile);
vi.setConfig({ testTimeout: 240_000, hookTimeout: 180_000 });

const suite = browserSuite();
let folder: string;
let docx: Buffer;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-word-import-"));
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      "docx",
      "--outdir",
      folder,
      join(repoRoot, "web/src/lib/docx-import/fixtures/paper.fodt"),
    ],
    { timeout: 170_000 },
  );
  docx = readFileSync(join(folder, "paper.docx"));
});

afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** Drops a file on an element the way a file dragged from the desktop arrives. */
async function dropFile(page: Page, selector: string, name: string, bytes: Buffer): Promise<void> {
  await page.locator(selector).evaluate(
    (element, file) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(file.bytes)], file.name));
      for (const type of ["dragenter", "dragover", "drop"])
        element.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    },
    { name, bytes: [...bytes] },
  );
}

it("imports a dropped Word paper with its formulas and picture, and lists what did not come over", async () => {
  const page = await suite.open("/q/papers/fast");
  const editor = page.locator("#paper-parse-editor");
  await editor.waitFor();
  await dropFile(page, "h1", "期中测验.docx", docx);

  // The editor shows the formulas typeset and the picture, which moves to the server's media.
  await editor.getByText("水的化学式是").waitFor();
  await expect.poll(() => editor.locator(".katex").count()).toBe(2);
  await editor.locator('img[src*="/api/media/"]').waitFor({ timeout: 30_000 });
  const warnings = page.getByRole("region", { name: /Word 导入提示/ });
  await warnings.getByText("第 11 段：EMF 格式的图片浏览器无法显示，已用占位文字代替").waitFor();
  await editor.getByText("［EMF 图片，无法显示］").waitFor();
  await page.screenshot({ path: join(folder, "..", "varnel-word-import.png"), fullPage: true });
  // The screen as the teacher works on it, after the summary's toast has gone.
  await page.getByText("已导入 Word 文档：").waitFor({ state: "hidden", timeout: 15_000 });
  expect(await seriousViolations(page)).toEqual([]);

  const previewButton = page.getByRole("button", { name: "生成预览" });
  await expect.poll(() => previewButton.isEnabled()).toBe(true);
  await previewButton.click();
  const preview = page.getByRole("region", { name: "解析结果预览" });
  await preview.getByText("2026 学年期中数学测验").waitFor();
  await preview.getByText("题块预览 (2)").waitFor();

  const sent = page.waitForRequest((r) => r.method() === "POST" && r.url().endsWith("/api/q/papers/import"));
  await page.getByRole("button", { name: "确认导入" }).click();
  const request = (await sent).postDataJSON() as {
    title: string;
    sections: { title: string; questions: { title: unknown }[] }[];
  };
  expect(request.sections.map((s) => [s.title, s.questions.length])).toEqual([
    ["一、选择题", 2],
    ["二、解答题", 2],
  ]);
  const body = JSON.stringify(request);
  expect(body).toContain('"latex":"x^2=4"');
  expect(body).toContain('"latex":"\\\\frac{1}{x}"');
  expect(body).toMatch(/"src":"[^"]*\/api\/media\//);
  expect(body).not.toContain("data:image");

  await page.getByText("试卷导入成功").waitFor();
  await page.waitForURL(
    (url) => /^\/q\/papers\/[^/]+$/.test(url.pathname) && !url.pathname.endsWith("/fast"),
  );
  // The new paper shows the formulas typeset and the picture.
  await page.getByRole("heading", { name: "2026 学年期中数学测验", level: 1 }).waitFor();
  const main = page.locator("main");
  await main.getByText("水的化学式是").first().waitFor();
  await expect.poll(() => main.locator(".katex").count()).toBeGreaterThanOrEqual(2);
  await main.locator('img[src*="/api/media/"]').first().waitFor();
  await page.screenshot({ path: join(folder, "..", "varnel-word-import-paper.png"), fullPage: true });
});

it("refuses a PDF renamed .docx with its message and keeps the text already there", async () => {
  const page = await suite.open("/q/papers/fast");
  const editor = page.locator("#paper-parse-editor");
  await editor.click();
  await page.keyboard.type("一、已有内容");
  await page
    .locator('input[type="file"][accept*=".docx"]')
    .setInputFiles({ name: "试卷.docx", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.7\n%\n") });
  await page
    .getByRole("alert")
    .getByText("导入失败：这是 PDF 文件，不是 Word 文档（.docx），无法导入")
    .waitFor();
  expect(await editor.innerText()).toContain("一、已有内容");
});

it("cancels a reading under way and keeps the page as it was", async () => {
  const page = await suite.open("/q/papers/fast");
  // The reading worker's script arrives late, so the reading is still under way when cancelled.
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  await page.route("**/docx-worker-*.js", async (route) => {
    await held;
    await route.continue();
  });
  const editor = page.locator("#paper-parse-editor");
  await editor.click();
  await page.keyboard.type("一、已有内容");
  await page.locator('input[type="file"][accept*=".docx"]').setInputFiles({
    name: "试卷.docx",
    mimeType: "application/octet-stream",
    buffer: docx,
  });
  await page.getByRole("status").getByText("正在读取 Word 文档…").waitFor();
  await page.getByRole("button", { name: "取消", exact: true }).click();
  await page.getByText("已取消导入 Word 文档").waitFor();
  release();
  await expect.poll(() => page.getByRole("status").count()).toBe(0);
  expect(await editor.innerText()).toBe("一、已有内容");
  expect(await page.getByRole("button", { name: "导入 Word 文档" }).isEnabled()).toBe(true);
});

it("fills the question editor's fast-mode text from a Word document", async () => {
  const page = await suite.open("/q/questions/new");
  const editor = page.locator("#fast-editor");
  await editor.waitFor();
  await page
    .locator('input[type="file"][accept*=".docx"]')
    .setInputFiles({ name: "一道题.docx", mimeType: "application/octet-stream", buffer: docx });
  await editor.getByText("方程").waitFor();
  await expect.poll(() => editor.locator(".katex").count()).toBe(2);
});
