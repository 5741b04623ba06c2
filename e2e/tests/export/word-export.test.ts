// The paper view's Word exports in Chromium against a seeded varnel-server: each button delivers a
// download named after the paper, which LibreOffice opens; the rich one asks which copy first
// (students', teacher's, answer sheet) and carries the server's pictures (a WebP one redrawn as PNG)
// and a typeset formula.

import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../support/browser.js";
import { seriousViolations } from "../support/browser-suite.js";
import { webDist } from "../support/paths.js";

const run = promisify(execFile);

let server: RunningServer;
let browser: Browser;
let folder: string;
let paperId: string;

const TITLE = "高一数学/期中:函数";
const paragraph = (...content: unknown[]) => ({ type: "paragraph", content });
const words = (text: string) => ({ type: "text", text });

/** Stores a picture in the server's media and answers its address. */
async function upload(token: string, bytes: Buffer, type: string): Promise<string> {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(bytes)], { type }), "picture");
  const response = await fetch(`${server.url}/api/media/upload`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}` },
    body: form,
  });
  if (!response.ok) throw new Error(`uploading a ${type} picture failed with HTTP ${response.status}`);
  const { url } = (await response.json()) as { url: string };
  return new URL(url, server.url).pathname;
}

/** A WebP picture of the given size, drawn by Chromium itself (the writer cannot embed WebP as it is). */
async function webp(width: number, height: number): Promise<Buffer> {
  const page = await browser.newPage();
  try {
    const dataUrl = await page.evaluate(
      ([w, h]) => {
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const context = canvas.getContext("2d");
        if (context) context.fillStyle = "#2050c0";
        context?.fillRect(0, 0, w, h);
        return canvas.toDataURL("image/webp");
      },
      [width, height] as const,
    );
    return Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64");
  } finally {
    await page.close();
  }
}

/** One red pixel. */
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC",
  "base64",
);

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-word-export-"));
  server = await startServer({ webDir: webDist });
  const token = await signIn(server.url);
  browser = await launchChromium();
  const png = await upload(token, PNG, "image/png");
  const drawing = await upload(token, await webp(64, 32), "image/webp");
  const { status, json } = await bankRequest(server.url, token, "POST", "/api/q/papers/import", {
    title: TITLE,
    sections: [
      {
        title: "填空题",
        questions: [
          {
            type: "fill_in_the_blank",
            title: {
              type: "doc",
              content: [
                paragraph(
                  words("化简 "),
                  { type: "mathInline", attrs: { latex: "\\frac{x^2-1}{x-1}" } },
                  words(" 的结果是 ____。"),
                ),
                { type: "image", attrs: { src: png, alt: "函数图像", width: "100%" } },
                { type: "image", attrs: { src: drawing, alt: "示意图", width: "100%" } },
              ],
            },
            answer: { type: "doc", content: [paragraph(words("x + 1"))] },
            analysis: null,
          },
        ],
      },
    ],
  });
  const id = (json as { paperId?: unknown } | null)?.paperId;
  if (status >= 300 || typeof id !== "string")
    throw new Error(`importing the paper failed with HTTP ${status}`);
  paperId = id;
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPaper(): Promise<Page> {
  // A page of its own context: the accessibility scan of the export dialog needs one.
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${server.url}/q/papers/${paperId}`);
  if (await page.getByLabel("用户名或邮箱").isVisible()) {
    await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
    await page.getByLabel("密码").fill(ADMIN.password);
    await page.getByRole("button", { name: "登录" }).click();
  }
  await page.getByRole("button", { name: "导出 Word", exact: true }).waitFor();
  return page;
}

/**
 * Clicks an export button (choosing the copy where one is asked for) and answers the download's name
 * and the PDF LibreOffice makes of it.
 */
async function exportWith(
  page: Page,
  button: string,
  name: string,
  done: string,
  copy?: string,
): Promise<{ file: string; pdf: string }> {
  const downloaded = page.waitForEvent("download");
  await page.getByRole("button", { name: button, exact: true }).click();
  if (copy !== undefined) {
    const dialog = page.getByRole("dialog", { name: "导出 Word（含公式与图片）" });
    await dialog.getByRole("radio", { name: copy }).check();
    expect(await seriousViolations(page)).toEqual([]);
    await dialog.getByRole("button", { name: "导出", exact: true }).click();
  }
  const download = await downloaded;
  const docx = join(folder, `${name}.docx`);
  await download.saveAs(docx);
  await page.getByText(done).first().waitFor();
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      "pdf",
      "--outdir",
      folder,
      docx,
    ],
    { timeout: 170_000 },
  );
  return { file: download.suggestedFilename(), pdf: join(folder, `${name}.pdf`) };
}

type Expected = {
  file: string;
  done: string;
  copy?: string;
  pictures: string[];
  formula: boolean;
  /** Texts the copy holds, and texts it must not. */
  holds: string[];
  lacks: string[];
};

const PLAIN_DONE = "已导出纯文本版：其中 1 个公式、2 张图片未包含";
const RICH_DONE = "Word 已生成，请查看下载";

describe("the Word export of the paper view", () => {
  it.each<[string, string, Expected]>([
    [
      "导出 Word",
      "plain",
      {
        file: "高一数学_期中_函数.docx",
        done: PLAIN_DONE,
        pictures: [],
        formula: false,
        holds: ["的结果是 ____。", "参考答案与解析"],
        lacks: [],
      },
    ],
    [
      "导出 Word（含公式与图片）",
      "student",
      {
        file: "高一数学_期中_函数（学生版）.docx",
        done: RICH_DONE,
        copy: "学生版",
        pictures: ["1x1", "64x32"],
        formula: true,
        holds: ["姓名：", "一、填空题", "1. 化简", "的结果是 ____。"],
        lacks: ["参考答案", "x + 1"],
      },
    ],
    [
      "导出 Word（含公式与图片）",
      "teacher",
      {
        file: "高一数学_期中_函数（教师版）.docx",
        done: RICH_DONE,
        copy: "教师版",
        pictures: ["1x1", "64x32"],
        formula: true,
        holds: ["的结果是 ____。", "参考答案与解析", "1. x + 1"],
        lacks: [],
      },
    ],
    [
      "导出 Word（含公式与图片）",
      "answers",
      {
        file: "高一数学_期中_函数（答案卷）.docx",
        done: RICH_DONE,
        copy: "答案卷",
        pictures: [],
        formula: false,
        holds: ["参考答案", "一、填空题", "1. x + 1"],
        lacks: ["的结果是", "姓名："],
      },
    ],
  ])(
    "%s (%s) downloads a document LibreOffice opens",
    async (button, name, expected) => {
      const page = await openPaper();
      try {
        const { file, pdf } = await exportWith(page, button, name, expected.done, expected.copy);
        expect(file).toBe(expected.file);
        const { stdout: text } = await run("pdftotext", ["-layout", pdf, "-"]);
        for (const words of expected.holds) expect(text).toContain(words);
        for (const words of expected.lacks) expect(text).not.toContain(words);
        expect(text).not.toContain("\\frac");
        // The formula's denominator shows only where the formula is typeset.
        expect(/x\s*[−-]\s*1/.test(text)).toBe(expected.formula);
        const { stdout: images } = await run("pdfimages", ["-list", pdf]);
        const sizes = images
          .split("\n")
          .filter((l) => /^\s*\d+\s+\d+\s+image\b/.test(l))
          .map((l) => l.trim().split(/\s+/).slice(3, 5).join("x"));
        expect(sizes.sort()).toEqual(expected.pictures);
      } finally {
        await page.context().close();
      }
    },
    240_000,
  );
});
