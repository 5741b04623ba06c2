// A paper in the real desktop window under Xvfb, against a real varnel-server: from the paper list to
// the paper, whose "导出 Word" lands a document in the download folder, says so and shows that
// folder on request, a second press beside the first without overwriting it, and LibreOffice reads
// the paper back in order.

import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { pollUntil } from "@varnel/test-support/processes";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  type DesktopWindow,
  inPage,
  openDesktopWindow,
  signInOnPage,
  waitInPage,
} from "../support/desktop-window.js";

const run = promisify(execFile);

const TITLE = "八年级地理单元测验";
const SECTIONS = [
  {
    title: "第一部分 地理常识",
    questions: ["我国面积最大的省级行政区是哪一个？", "被称为世界屋脊的是哪一处高原？"],
  },
  { title: "第二部分 河流与经济", questions: ["简述长江对沿岸经济发展的意义。"] },
];
const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

let server: RunningServer;
let win: DesktopWindow | null = null;
let scratch: string;
let paperId: string;

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), "varnel-desktop-papers-"));
  server = await startServer();
  const token = await signIn(server.url);
  const { status, json } = await bankRequest(server.url, token, "POST", "/api/q/papers/import", {
    title: TITLE,
    sections: SECTIONS.map((section) => ({
      title: section.title,
      questions: section.questions.map((text) => ({
        type: "short_answer",
        title: doc(text),
        answer: doc("略"),
        analysis: null,
      })),
    })),
  });
  const id = (json as { paperId?: unknown } | null)?.paperId;
  if (status >= 300 || typeof id !== "string")
    throw new Error(`importing the paper failed with HTTP ${status}`);
  paperId = id;
});

afterAll(async () => {
  await win?.stop();
  await server?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

/** True once the file is a whole ZIP archive (its end record is last), not one still being written. */
function wholeArchive(path: string): boolean {
  if (!existsSync(path)) return false;
  const bytes = readFileSync(path);
  return bytes.length >= 22 && bytes.readUInt32LE(bytes.length - 22) === 0x06054b50;
}

/** Presses "导出 Word" with a real click, the button marked first so that WebDriver can name it. */
async function pressExport(target: DesktopWindow): Promise<void> {
  await inPage(target, `button("导出 Word").setAttribute("data-press", "export");`);
  await target.click('[data-press="export"]');
}

/** Clicks once the element can take a click: a toast's button is not interactable while it slides in. */
async function clickWhenReady(target: DesktopWindow, selector: string): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      await target.click(selector);
      return;
    } catch (error) {
      if (attempt === 20 || !String(error).includes("not interactable")) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

describe("a paper in the desktop window", () => {
  it("exports to Word twice into the download folder, and LibreOffice reads the paper", async () => {
    win = await openDesktopWindow();
    await signInOnPage(win, server.url, ADMIN);

    await inPage(win, `location.hash = "#/q/papers";`);
    const link = `a[href$="/q/papers/${paperId}"]`;
    await waitInPage<boolean>(
      win,
      `document.querySelector(${JSON.stringify(link)}) !== null`,
      Boolean,
      "the paper in the list",
      90_000,
    );
    // A click while the list is still settling (its data, its address) may be lost: press again.
    const onPaper = `location.hash.endsWith(${JSON.stringify(`/q/papers/${paperId}`)})`;
    for (let attempt = 1; ; attempt++) {
      await win.click(link).catch(() => undefined);
      const there = await waitInPage<boolean>(win, onPaper, Boolean, "the paper's address", 10_000).catch(
        () => false,
      );
      if (there) break;
      if (attempt === 3) throw new Error("the paper's link did not open the paper");
    }
    await waitInPage<string>(
      win,
      `button("导出 Word") !== null ? "ready" : location.hash + " " + document.body.innerText.slice(0, 300)`,
      (state) => state === "ready",
      "the paper with its export buttons",
      90_000,
    );

    const folder = join(win.home, "Downloads");
    const first = join(folder, `${TITLE}.docx`);
    const second = join(folder, `${TITLE} (1).docx`);
    const saved = () => (existsSync(folder) ? readdirSync(folder).sort() : []);

    await pressExport(win);
    expect(await pollUntil(() => wholeArchive(first), { withinMs: 60_000 })).toBe(true);
    expect(saved()).toEqual([`${TITLE}.docx`]);
    // The message names the folder, and its button shows that folder in the file manager.
    await waitInPage<boolean>(
      win,
      `document.body.innerText.includes(${JSON.stringify(`已保存到 ${folder}`)})`,
      Boolean,
      "the message naming the download folder",
    );
    await inPage(win, `button("打开所在文件夹").setAttribute("data-press", "open-folder");`);
    await clickWhenReady(win, '[data-press="open-folder"]');
    expect(await pollUntil(() => win?.opened().includes(folder) ?? false, { withinMs: 30_000 })).toBe(true);
    const before = { bytes: readFileSync(first), inode: statSync(first).ino, mtime: statSync(first).mtimeMs };

    // The button is enabled again once the first export has been handed over.
    await waitInPage<boolean>(win, `button("导出 Word")?.disabled === false`, Boolean, "the export button");
    await pressExport(win);
    expect(await pollUntil(() => wholeArchive(second), { withinMs: 60_000 })).toBe(true);
    expect(saved()).toEqual([`${TITLE} (1).docx`, `${TITLE}.docx`]);
    expect({
      bytes: readFileSync(first),
      inode: statSync(first).ino,
      mtime: statSync(first).mtimeMs,
    }).toEqual(before);

    await run(
      "soffice",
      [
        `-env:UserInstallation=file://${join(scratch, "profile")}`,
        "--headless",
        "--convert-to",
        "txt:Text (encoded):UTF8",
        "--outdir",
        scratch,
        first,
      ],
      { timeout: 170_000 },
    );
    const text = readFileSync(join(scratch, `${TITLE}.txt`), "utf8");
    const wanted = [TITLE, ...SECTIONS.flatMap((section) => [section.title, ...section.questions])];
    // Each piece is looked for after the one before it, so the order is the paper's own.
    let from = 0;
    const found = wanted.filter((piece) => {
      const at = text.indexOf(piece, from);
      if (at >= 0) from = at + piece.length;
      return at >= 0;
    });
    expect(found, text).toEqual(wanted);
  }, 300_000);
});
