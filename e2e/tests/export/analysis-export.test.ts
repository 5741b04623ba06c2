// The analysis exports of the paper view in Chromium against a seeded varnel-server: each button
// delivers a file named after the paper with "-分析", which LibreOffice opens; the Word document's text
// and the workbook's first sheet (as CSV) hold the 双向细目表's rows and its total, the Word document
// also the three charts as pictures.

import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ANALYSIS_PAPER_TITLE, seedAnalysisPaper } from "../support/analysis-paper.js";
import { browserSuite } from "../support/browser-suite.js";

const run = promisify(execFile);

let folder: string;
let paperId = "";

const suite = browserSuite(async (s) => {
  ({ paperId } = await seedAnalysisPaper((method, path, body) => s.api(method, path, body)));
});

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "varnel-analysis-export-"));
});

afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openAnalysis(): Promise<Page> {
  const page = await suite.open(`/q/papers/${paperId}`);
  await page.getByRole("tab", { name: "试卷分析" }).click();
  await page.getByRole("button", { name: "导出分析 Word" }).waitFor();
  return page;
}

/** Clicks the export button, saves the download and answers its suggested name and saved path. */
async function download(page: Page, button: string, saveAs: string): Promise<{ name: string; file: string }> {
  const downloaded = page.waitForEvent("download");
  await page.getByRole("button", { name: button }).click();
  const file = await downloaded;
  const path = join(folder, saveAs);
  await file.saveAs(path);
  return { name: file.suggestedFilename(), file: path };
}

/** LibreOffice converts the file headless into `filter`'s format and the converted text is answered. */
async function convert(file: string, filter: string, extension: string): Promise<string> {
  await run(
    "soffice",
    [
      `-env:UserInstallation=file://${join(folder, "profile")}`,
      "--headless",
      "--convert-to",
      filter,
      "--outdir",
      folder,
      file,
    ],
    { timeout: 170_000 },
  );
  return readFileSync(file.replace(/\.\w+$/, `.${extension}`), "utf8");
}

describe("the analysis exports", () => {
  it("导出分析 Word gives a document with the table as a Word table and the charts as pictures", async () => {
    const page = await openAnalysis();
    const { name, file } = await download(page, "导出分析 Word", "analysis.docx");
    await page.getByText("分析 Word 已生成，请查看下载").waitFor();
    expect(name).toBe("高二数学_函数与几何_单元测验-分析.docx");

    const { stdout: listing } = await run("unzip", ["-l", file]);
    expect(listing.match(/word\/media\/\S+\.png/g)).toHaveLength(3);
    const { stdout: xml } = await run("unzip", ["-p", file, "word/document.xml"]);
    // The 双向细目表 and the four split tables are real tables: a header row and six rows for the first.
    expect((xml.match(/<w:tbl>/g) ?? []).length).toBe(5);

    const text = await convert(file, "txt:Text (encoded):UTF8", "txt");
    const lines = text.split(/\r?\n/).map((line) => line.trim());
    expect(text).toContain("双向细目表");
    expect(text).toContain("难度系数：0.61");
    // Each cell is a paragraph of numbers and one of the score; the rows follow one another.
    const table = lines.slice(lines.indexOf("知识点", lines.indexOf("双向细目表")));
    for (const row of ["函数", "导数", "几何", "未标注知识点"]) expect(table).toContain(row);
    const total = table.lastIndexOf("合计");
    expect(
      table
        .slice(total)
        .filter((line) => line !== "")
        .slice(0, 15),
    ).toEqual([
      "合计",
      "1、2",
      "7.5 分",
      "4",
      "12 分",
      "3",
      "1.5 分",
      "1",
      "2.5 分",
      "3、4",
      "13.5 分",
      "2",
      "5 分",
      "1–4",
      "21 分",
    ]);
  }, 240_000);

  it("导出分析 Excel gives a workbook whose first sheet is the table with its total", async () => {
    const page = await openAnalysis();
    const { name, file } = await download(page, "导出分析 Excel", "analysis.xlsx");
    await page.getByText("分析 Excel 已生成，请查看下载").waitFor();
    expect(name).toBe("高二数学_函数与几何_单元测验-分析.xlsx");

    const csv = await convert(file, "csv:Text - txt - csv (StarCalc):44,34,76", "csv");
    const rows = csv.split(/\r?\n/);
    expect(rows[0]).toBe(`${ANALYSIS_PAPER_TITLE} 双向细目表${",".repeat(14)}`);
    expect(rows.slice(2, 4)).toEqual([
      "知识点,单选题,,综合题,,填空题,,简单,,中等,,困难,,合计,",
      ",题号,分值,题号,分值,题号,分值,题号,分值,题号,分值,题号,分值,题号,分值",
    ]);
    expect(rows.slice(4, 9)).toEqual([
      "函数,1、2*,7.5,,,,,1,2.5,,,2*,5,1、2*,7.5",
      "导数,2*,5,,,,,,,,,2*,5,2*,5",
      "几何,,,4,12,,,,,4,12,,,4,12",
      "未标注知识点,,,,,3,1.5,,,3,1.5,,,3,1.5",
      "合计,1、2,7.5,4,12,3,1.5,1,2.5,3、4,13.5,2,5,1–4,21",
    ]);
  }, 240_000);
});
