// The analysis as an editable workbook: the 双向细目表 on the first sheet (item numbers and scores in
// columns of their own, scores as numbers), the summary on the second. Loaded on export.
import ExcelJS from "exceljs";
import {
  ANALYSIS_TITLE,
  MULTI_TAG_NOTE,
  rowHeading,
  splitTables,
  summaryFigures,
  summaryNotes,
  TABLE_TITLE,
  tableNotes,
  untaggedHeading,
} from "./analysis-texts";
import type { PaperAnalysis } from "./paper-analysis";
import { numbersText, type SpecTable, type TableCell } from "./two-way-table";

export type AnalysisWorkbookInput = {
  title: string;
  analysis: PaperAnalysis;
  table: SpecTable;
  statedTotal: number | null;
};

const HEADER_FILL: ExcelJS.Fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE8ECF2" } };
const THIN: ExcelJS.Border = { style: "thin", color: { argb: "FFBFC5CE" } };
const BORDERS: Partial<ExcelJS.Borders> = { top: THIN, left: THIN, bottom: THIN, right: THIN };

function styleRow(
  row: ExcelJS.Row,
  options: { header?: boolean; bold?: boolean; from?: number; to: number },
) {
  for (let c = options.from ?? 1; c <= options.to; c++) {
    const target = row.getCell(c);
    target.border = BORDERS;
    target.alignment = { vertical: "top", wrapText: true };
    if (options.header) target.fill = HEADER_FILL;
    if (options.header || options.bold) target.font = { bold: true };
  }
}

/** A cell of the table as two values: its item numbers (text) and its score (a number, or empty). */
function pair(cell: TableCell, marked: ReadonlySet<number>): (string | number | null)[] {
  return cell.count === 0 ? ["", null] : [numbersText(cell.numbers, marked), cell.score];
}

function tableSheet(book: ExcelJS.Workbook, input: AnalysisWorkbookInput): void {
  const { table, analysis } = input;
  const sheet = book.addWorksheet(TABLE_TITLE);
  const width = 1 + 2 * (table.columns.length + 1);
  sheet.addRow([`${input.title} ${TABLE_TITLE}`]).font = { bold: true, size: 14 };
  sheet.addRow([]);
  const groups = sheet.addRow([
    rowHeading(table.mode),
    ...[...table.columns.map((c) => c.label), "合计"].flatMap((label) => [label, ""]),
  ]);
  const parts = sheet.addRow(["", ...[...table.columns, null].flatMap(() => ["题号", "分值"])]);
  for (let i = 0; i <= table.columns.length; i++)
    sheet.mergeCells(groups.number, 2 + 2 * i, groups.number, 3 + 2 * i);
  sheet.mergeCells(groups.number, 1, parts.number, 1);
  styleRow(groups, { header: true, to: width });
  styleRow(parts, { header: true, to: width });
  const marked = new Set(table.shared);
  for (const row of table.rows) {
    const added = sheet.addRow([
      row.label,
      ...row.cells.flatMap((c) => pair(c, marked)),
      ...pair(row.total, marked),
    ]);
    styleRow(added, { to: width });
  }
  const totals = sheet.addRow([
    "合计",
    ...table.totals.flatMap((c) => pair(c, new Set())),
    ...pair(table.total, new Set()),
  ]);
  styleRow(totals, { bold: true, to: width });
  sheet.addRow([]);
  for (const text of tableNotes(table, analysis)) sheet.addRow([text]);
  sheet.getColumn(1).width = 24;
  for (let c = 2; c <= width; c++) sheet.getColumn(c).width = c % 2 === 0 ? 14 : 8;
  sheet.views = [{ state: "frozen", xSplit: 1, ySplit: parts.number }];
}

function summarySheet(book: ExcelJS.Workbook, input: AnalysisWorkbookInput): void {
  const { analysis } = input;
  const sheet = book.addWorksheet("概况");
  sheet.addRow([`${input.title} ${ANALYSIS_TITLE}`]).font = { bold: true, size: 14 };
  sheet.addRow([]);
  for (const figure of summaryFigures(analysis)) sheet.addRow([figure.label, figure.value]);
  for (const text of summaryNotes(analysis, input.statedTotal)) sheet.addRow([text]);
  for (const split of splitTables(analysis)) {
    sheet.addRow([]);
    sheet.addRow([split.title]).font = { bold: true };
    const header = sheet.addRow([split.rowLabel, "题数", "分值", "占比"]);
    styleRow(header, { header: true, to: 4 });
    for (const bucket of split.buckets) {
      const row = sheet.addRow([
        bucket.label,
        bucket.count,
        bucket.score,
        analysis.score > 0 ? bucket.score / analysis.score : null,
      ]);
      row.getCell(4).numFmt = "0.0%";
      styleRow(row, { to: 4 });
    }
    if (split.rowLabel === "知识点" && analysis.multiTagged.length > 0) sheet.addRow([MULTI_TAG_NOTE]);
  }
  if (analysis.untagged.length > 0) {
    sheet.addRow([]);
    sheet.addRow([untaggedHeading(analysis.untagged.length)]).font = { bold: true };
    for (const item of analysis.untagged) sheet.addRow([`第 ${item.number} 题`, item.title]);
  }
  sheet.getColumn(1).width = 24;
  sheet.getColumn(2).width = 16;
  sheet.getColumn(3).width = 10;
  sheet.getColumn(4).width = 10;
}

export async function buildAnalysisWorkbook(input: AnalysisWorkbookInput): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  book.creator = "Varnel";
  book.title = `${input.title} ${ANALYSIS_TITLE}`;
  tableSheet(book, input);
  summarySheet(book, input);
  return new Uint8Array(await book.xlsx.writeBuffer());
}
