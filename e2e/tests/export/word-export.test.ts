// The paper view's Word exports in Chromium against a seeded varnel-server: each button delivers a
// download named after the paper, which LibreOffice opens; the rich one carries the server's picture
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
import { webDist } from "../support/paths.js";

const run = promisify(execFile);

let server: RunningServer;
let browser: Browser;
let folder: string;
let paperId: string;

const TITLE = "高一数学/期中:函数";
const paragraph = (...content: unknown[]) => ({ type: "paragraph", content });
const words = (text: string) => ({ type: "text", text });

/** A tiny PNG (one red pixel), stored in the server's media. */
async function uploadPicture(token: string): Promise<string> {
  const png = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC",
    "base64",
  );
  const form = new FormData();
  form.append("file", new Blob([png], { type: "image/png" }), "dot.png");
  const response = await fetch(`${server.url}/api/media/upload`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}` },
    body: form,
  });
  const { url } = (await response.json()) as { url: string };
  return new URL(url, server.url).pathname;
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-word-export-"));
  server = await startServer({ webDir: webDist });
  const token = await signIn(server.url);
  const picture = await uploadPicture(token);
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
                { type: "image", attrs: { src: picture, alt: "函数图像", width: "100%" } },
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
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPaper(): Promise<Page> {
  const page = await browser.newPage({ acceptDownloads: true });
  await page.goto(`${server.url}/q/papers/${paperId}`);
  if (await page.getByLabel("用户名或邮箱").isVisible()) {
    await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
    await page.getByLabel("密码").fill(ADMIN.password);
    await page.getByRole("button", { name: "登录" }).click();
  }
  await page.getByRole("button", { name: "导出 Word", exact: true }).waitFor();
  return page;
}

/** Clicks an export button and answers the download's name and the PDF LibreOffice makes of it. */
async function exportWith(page: Page, button: string, name: string): Promise<{ file: string; pdf: string }> {
  const downloaded = page.waitForEvent("download");
  await page.getByRole("button", { name: button, exact: true }).click();
  const download = await downloaded;
  const docx = join(folder, `${name}.docx`);
  await download.saveAs(docx);
  await page.getByText("Word 已生成，请查看下载").waitFor();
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

describe("the Word export of the paper view", () => {
  it.each([
    ["导出 Word", "plain", { pictures: 0, formula: false }],
    ["导出 Word（含公式与图片）", "rich", { pictures: 1, formula: true }],
  ])(
    "%s downloads a document LibreOffice opens",
    async (button, name, expected) => {
      const page = await openPaper();
      try {
        const { file, pdf } = await exportWith(page, button, name);
        expect(file).toBe("高一数学_期中_函数.docx");
        const { stdout: text } = await run("pdftotext", ["-layout", pdf, "-"]);
        expect(text).toContain("的结果是 ____。");
        expect(text).toContain("参考答案与解析");
        expect(text).not.toContain("\\frac");
        // The formula's denominator shows only where the formula is typeset.
        expect(/x\s*[−-]\s*1/.test(text)).toBe(expected.formula);
        const { stdout: images } = await run("pdfimages", ["-list", pdf]);
        expect(images.split("\n").filter((l) => /^\s*\d+\s+\d+\s+image\b/.test(l))).toHaveLength(
          expected.pictures,
        );
      } finally {
        await page.close();
      }
    },
    240_000,
  );
});
