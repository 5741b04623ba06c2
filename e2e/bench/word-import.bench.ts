// Word import figures in Chromium against a varnel-server: a 40-page paper of 200 questions with 300
// equations and 30 pictures, written as a flat ODT and converted to .docx by LibreOffice, chosen in
// "/q/papers/fast". Taken inside the page: from the file input's change to the frame after the last
// question is in the editor; then, apart, until the pictures are on the server; the longest main-
// thread task over each span; and the size of the importer's chunks. Figures only.
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { crc32, deflateSync, gzipSync } from "node:zlib";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { launchChromium } from "../tests/support/browser.js";
import { signInIfAsked } from "../tests/support/browser-suite.js";
import { webDist } from "../tests/support/paths.js";
import { figureLine } from "./figures.js";

const QUESTIONS = 200;
const PICTURES = 30;
const RUNS = 3;
const run = promisify(execFile);

let folder: string;
let docx: Buffer;
let server: RunningServer;
let browser: Browser;

function png(width: number, height: number, rgb: [number, number, number]): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => rgb).flat())]);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const FORMULAS = [
  (n: number) =>
    `<math:msup><math:mi>x</math:mi><math:mn>${n}</math:mn></math:msup><math:mo>+</math:mo><math:mn>1</math:mn>`,
  (n: number) => `<math:mfrac><math:mn>${n}</math:mn><math:mi>x</math:mi></math:mfrac>`,
  (n: number) => `<math:msqrt><math:mi>x</math:mi><math:mo>−</math:mo><math:mn>${n}</math:mn></math:msqrt>`,
];

function formula(n: number): string {
  const body = FORMULAS[n % FORMULAS.length]?.(n) ?? "";
  return `<draw:frame text:anchor-type="as-char" svg:width="1.6cm" svg:height="0.6cm"><draw:object><math:math><math:semantics><math:mrow>${body}</math:mrow></math:semantics></math:math></draw:object></draw:frame>`;
}

function picture(n: number): string {
  const data = png(240, 120, [(n * 53) % 256, (n * 97) % 256, (n * 31) % 256]).toString("base64");
  return `<text:p><draw:frame text:anchor-type="as-char" svg:width="6cm" svg:height="3cm"><draw:image><office:binary-data>${data}</office:binary-data></draw:image></draw:frame></text:p>`;
}

/** 200 questions in four sections: 300 inline equations, a picture after every 6th question. */
function paperFodt(): string {
  const body: string[] = ['<text:h text:outline-level="1">2026 学年第一学期高一数学期末考试</text:h>'];
  let pictures = 0;
  for (let q = 1; q <= QUESTIONS; q += 1) {
    if ((q - 1) % 50 === 0)
      body.push(`<text:p>${"一二三四"[(q - 1) / 50]}、第 ${(q - 1) / 50 + 1} 部分</text:p>`);
    const second = q % 2 === 0 ? `，且 ${formula(q + 1)} 为正` : "";
    body.push(`<text:p>${q}. 已知 ${formula(q)}${second}，求第 ${q} 题中 x 的取值范围。（ ）</text:p>`);
    for (const label of ["A", "B", "C", "D"]) body.push(`<text:p>${label}. x &gt; ${q}${label}</text:p>`);
    body.push(`<text:p>答案：B</text:p>`, `<text:p>解析：由题意，第 ${q} 题移项整理即得。</text:p>`);
    if (q % 6 === 0 && pictures < PICTURES) {
      body.push(picture(q));
      pictures += 1;
    }
  }
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:math="http://www.w3.org/1998/Math/MathML"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>${body.join("\n")}</office:text></office:body>
</office:document>`;
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-word-bench-"));
  writeFileSync(join(folder, "paper.fodt"), paperFodt());
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      "docx",
      "--outdir",
      folder,
      join(folder, "paper.fodt"),
    ],
    { timeout: 170_000 },
  );
  docx = readFileSync(join(folder, "paper.docx"));
  server = await startServer({ webDir: webDist });
  await signIn(server.url);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

type Span = {
  read: number;
  filled: number;
  longestToFilled: number;
  uploaded: number;
  longestToUploaded: number;
};

/** Chooses the file and times the spans inside the page. */
async function importOnce(page: Page): Promise<Span> {
  await page.evaluate(() => {
    const state = window as unknown as {
      benchTasks: { start: number; duration: number }[];
      benchChosen: number;
      benchRead: number;
    };
    state.benchTasks = [];
    state.benchRead = 0;
    // The reading line goes in the commit that hands the document to the editor, before the
    // editor's own work: its removal marks the worker's answer.
    new MutationObserver((_, observer) => {
      const reading = [...document.querySelectorAll('[role="status"]')].some((element) =>
        element.textContent?.startsWith("正在读取 Word 文档"),
      );
      if (reading) state.benchRead = -1;
      else if (state.benchRead === -1) {
        state.benchRead = performance.now();
        observer.disconnect();
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        state.benchTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: "longtask" });
    document.querySelector('input[type="file"][accept*=".docx"]')?.addEventListener(
      "change",
      () => {
        state.benchChosen = performance.now();
      },
      { capture: true, once: true },
    );
  });
  await page.locator('input[type="file"][accept*=".docx"]').setInputFiles({
    name: "期末考试.docx",
    mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    buffer: docx,
  });
  return page.evaluate(
    (last) =>
      new Promise<Span>((resolve) => {
        const state = window as unknown as {
          benchTasks: { start: number; duration: number }[];
          benchChosen: number;
          benchRead: number;
        };
        const editor = document.querySelector("#paper-parse-editor");
        const longest = (until: number) =>
          Math.max(
            0,
            ...state.benchTasks
              .filter((task) => task.start + task.duration >= state.benchChosen && task.start <= until)
              .map((task) => task.duration),
          );
        let filled = 0;
        const tick = () => {
          const text = editor?.textContent ?? "";
          if (filled === 0 && text.includes(last)) filled = performance.now();
          const pictures = editor?.querySelectorAll("img") ?? [];
          const moved = [...pictures].every((img) => img.getAttribute("src")?.includes("/api/media/"));
          if (filled > 0 && pictures.length > 0 && moved) {
            const uploaded = performance.now();
            // Long tasks are reported after they end: give the observer a moment.
            setTimeout(
              () =>
                resolve({
                  read: state.benchRead - state.benchChosen,
                  filled: filled - state.benchChosen,
                  longestToFilled: longest(filled),
                  uploaded: uploaded - state.benchChosen,
                  longestToUploaded: longest(uploaded),
                }),
              200,
            );
            return;
          }
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    `第 ${QUESTIONS} 题中 x 的取值范围`,
  );
}

function chunkSizes(): string {
  const assets = join(webDist, "assets");
  const pick = (prefix: string) =>
    readdirSync(assets).find((name) => name.startsWith(prefix) && name.endsWith(".js"));
  return ["word-import-", "read-in-worker-", "docx-worker-"]
    .map((prefix) => {
      const name = pick(prefix);
      if (!name) return `${prefix}*: missing`;
      const path = join(assets, name);
      const gzip = gzipSync(readFileSync(path)).length;
      return `${name}: ${(statSync(path).size / 1024).toFixed(1)} KB, gzip ${(gzip / 1024).toFixed(1)} KB`;
    })
    .join("\n  ");
}

describe("Word import of a 40-page paper", () => {
  it("fills the editor from the chosen file", async () => {
    const spans: Span[] = [];
    for (let i = 0; i < RUNS; i += 1) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.setViewportSize({ width: 1280, height: 900 });
      await page.goto(`${server.url}/q/papers/fast`);
      await signInIfAsked(page);
      await page.locator("#paper-parse-editor").waitFor({ timeout: 90_000 });
      spans.push(await importOnce(page));
      await context.close();
    }
    console.log(
      `\nWord import: ${(docx.length / 1024).toFixed(0)} KB .docx, ${QUESTIONS} questions, 300 equations, ${PICTURES} pictures`,
    );
    const figures: [string, keyof Span][] = [
      ["choose to document read (worker)", "read"],
      ["choose to filled editor", "filled"],
      ["longest main-thread task until filled", "longestToFilled"],
      ["choose to pictures on the server", "uploaded"],
      ["longest main-thread task until uploaded", "longestToUploaded"],
    ];
    for (const [name, key] of figures)
      console.log(
        figureLine(
          `  ${name}`,
          spans.map((span) => span[key]),
        ),
      );
    console.log(`  importer chunks:\n  ${chunkSizes()}`);
  });
});
