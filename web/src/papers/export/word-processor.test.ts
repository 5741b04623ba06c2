// @vitest-environment node
/// <reference types="node" />
// Exported papers opened by a real word processor: LibreOffice converts them headless to text and PDF.
// The rich export's pictures come from a real varnel-server's media, fetched with the session token.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { Packer } from "docx";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { mathPaper, SAMPLE_QUESTION_TEXTS } from "./fixtures/math-paper";
import { solidPng } from "./fixtures/png";
import { NAME_LINE } from "./handout-layout";
import type { HandoutVersion } from "./handout-settings";
import { PRINTABLE_WIDTH_PX } from "./images";
import { type BuildOptions, buildPaperDocument } from "./paper-document";

const run = promisify(execFile);

// A first conversion starts LibreOffice from nothing, on a machine other builds share.
vi.setConfig({ testTimeout: 180_000, hookTimeout: 60_000 });

let server: RunningServer;
let token: string;
let folder: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "varnel-word-"));
  server = await startServer();
  token = await signIn(server.url);
});

afterAll(async () => {
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function upload(png: Uint8Array): Promise<string> {
  const form = new FormData();
  form.append("file", new Blob([png as Uint8Array<ArrayBuffer>], { type: "image/png" }), "picture.png");
  const response = await fetch(`${server.url}/api/media/upload`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}` },
    body: form,
  });
  expect(response.status).toBe(200);
  const { url } = (await response.json()) as { url: string };
  return new URL(url, server.url).pathname;
}

/** Writes the document and lets LibreOffice convert it; answers the converted file's path. */
async function convert(
  name: string,
  paper: ReturnType<typeof mathPaper>,
  options: BuildOptions,
  to: "txt:Text" | "pdf",
) {
  const docx = join(folder, `${name}.docx`);
  writeFileSync(docx, await Packer.toBuffer(await buildPaperDocument(paper, options)));
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      to,
      "--outdir",
      folder,
      docx,
    ],
    { timeout: 170_000 },
  );
  return join(folder, `${name}.${to.startsWith("txt") ? "txt" : "pdf"}`);
}

function inOrder(haystack: string, needles: string[]): void {
  let from = 0;
  for (const needle of needles) {
    const at = haystack.indexOf(needle, from);
    expect(at, `${JSON.stringify(needle)} after position ${from}`).toBeGreaterThanOrEqual(0);
    from = at + needle.length;
  }
}

describe("a word processor opening an exported paper", () => {
  it("reads every question of the plain export in order, then the answers", async () => {
    const text = readFileSync(await convert("plain", mathPaper(), { kind: "plain" }, "txt:Text"), "utf8");
    inOrder(text, [...SAMPLE_QUESTION_TEXTS, "参考答案与解析", "BE", "配方得 y = (x − 2)² − 1。"]);
  });

  it("shows the rich export's two pictures and its formulas as math, not as their source", async () => {
    const pictures: [string, string] = [
      await upload(solidPng(900, 300, [220, 40, 40])),
      await upload(solidPng(120, 80, [40, 40, 220])),
    ];
    const pdf = await convert(
      "rich",
      mathPaper(pictures),
      { kind: "rich", pictures: { baseUrl: server.url, token } },
      "pdf",
    );

    // Each picture whole; the wide one shrunk to the text width, the small one at its own size (96 ppi).
    const { stdout: images } = await run("pdfimages", ["-list", pdf]);
    const rows = images
      .split("\n")
      .filter((line) => /^\s*\d+\s+\d+\s+image\b/.test(line))
      .map((line) => line.trim().split(/\s+/));
    const drawn = Object.fromEntries(
      rows.map((row) => [`${row[3]}x${row[4]}`, [Number(row[12]), Number(row[13])]]),
    );
    const widePpi = Math.round((900 / PRINTABLE_WIDTH_PX) * 96);
    expect(drawn).toEqual({ "900x300": [widePpi, widePpi], "120x80": [96, 96] });

    // Formulas are typeset: the root and the logarithm stand on their question's line.
    const { stdout: text } = await run("pdftotext", ["-layout", pdf, "-"]);
    const lineWith = (words: string) => text.split("\n").find((line) => line.includes(words)) ?? "";
    expect(lineWith("的定义域是")).toContain("√");
    expect(lineWith("，则 x =")).toContain("log");
    inOrder(text, ["定义域是", "单调递增", "则 x =", "最小值为", "已知函数"]);
    for (const source of ["\\frac", "\\sqrt", "\\log", "^2"]) expect(text).not.toContain(source);
  });

  it("reads the students' copy, the teacher's copy and the answer sheet as each should be", async () => {
    const versions: HandoutVersion[] = ["student", "teacher", "answers"];
    const docs = await Promise.all(
      versions.map(async (version) => {
        const docx = join(folder, `copy-${version}.docx`);
        const handout = { version, nameLine: true, linesPerTenPoints: 4 };
        const options: BuildOptions = { kind: "rich", pictures: { baseUrl: server.url, token }, handout };
        writeFileSync(docx, await Packer.toBuffer(await buildPaperDocument(mathPaper(), options)));
        return docx;
      }),
    );
    // One LibreOffice start converts all three.
    await run(
      "soffice",
      [
        `-env:UserInstallation=file://${join(folder, "profile")}`,
        "--headless",
        "--convert-to",
        "pdf",
        "--outdir",
        folder,
        ...docs,
      ],
      { timeout: 170_000 },
    );
    const [student, teacher, answers] = await Promise.all(
      versions.map(
        async (version) =>
          (await run("pdftotext", ["-layout", join(folder, `copy-${version}.pdf`), "-"])).stdout,
      ),
    );
    const squeezed = (text: string) => text.replace(/[ \t]+/g, " ");

    inOrder(squeezed(student ?? ""), [
      "姓名：＿＿＿＿ 班级：＿＿＿＿ 学号：＿＿＿＿",
      "一、选择题（每题 5 分，共 20 分）",
      "1. 已知集合",
      "二、填空题（每题 5 分，共 10 分）",
      "三、解答题（共 20 分）",
      "7. 已知函数",
    ]);
    // Page numbers at the foot: "第 1 页 共 n 页" on the first page, "第 n 页 共 n 页" on the last.
    for (const copy of [student, teacher, answers]) {
      expect(copy).toMatch(/第\s*1\s*页\s*共\s*\d+\s*页/);
      expect(copy).toMatch(/第\s*(\d+)\s*页\s*共\s*\1\s*页\s*$/);
    }
    expect(NAME_LINE.replace(/\u3000/g, " ")).toBe("姓名：＿＿＿＿ 班级：＿＿＿＿ 学号：＿＿＿＿");
    // Four short options on one printed line; no answers.
    expect(
      squeezed(student ?? "")
        .split("\n")
        .some((line) => /A\. \{1\}.*B\. \{2, 3\}.*C\..*D\. ∅/.test(line)),
    ).toBe(true);
    expect(student).not.toMatch(/参考答案|解析：|一、一、|1\. 选择题/);

    inOrder(squeezed(teacher ?? ""), [
      "教师版",
      "1. 已知集合",
      "7. 已知函数",
      "参考答案与解析",
      "1. B",
      "4. BE",
      "5. 8",
    ]);

    inOrder(squeezed(answers ?? ""), [
      "参考答案",
      "一、选择题",
      "1. B",
      "解析：交集",
      "三、解答题",
      "7. (1) 最小值 2",
    ]);
    expect(answers).not.toMatch(/已知集合|姓名：/);
  });
});
