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
});
