// The analysis as a Word document: the summary, the split tables, the 双向细目表 as a real Word table
// and the charts as pictures, on landscape pages so that the table's columns fit. Loaded on export.
import {
  AlignmentType,
  Document,
  HeadingLevel,
  ImageRun,
  PageOrientation,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableRow,
  TextRun,
  WidthType,
} from "docx";
import {
  ANALYSIS_TITLE,
  MULTI_TAG_NOTE,
  rowHeading,
  shareText,
  splitTables,
  summaryFigures,
  summaryNotes,
  TABLE_TITLE,
  tableNotes,
  untaggedHeading,
} from "./analysis-texts";
import type { PaperAnalysis } from "./paper-analysis";
import { scoreText } from "./score";
import { cellAmount, numbersText, type TableCell as SpecCell, type SpecTable } from "./two-way-table";

/** A chart drawn as a PNG picture, with its title. */
export type ChartPicture = {
  title: string;
  description: string;
  png: Uint8Array;
  width: number;
  height: number;
};

export type AnalysisDocumentInput = {
  /** The paper's title, or the composer's name for the cart. */
  title: string;
  analysis: PaperAnalysis;
  table: SpecTable;
  statedTotal: number | null;
  pictures: readonly ChartPicture[];
};

const NOTE_COLOUR = "666666";
const HEADER_FILL = "E8ECF2";
const TOTAL_FILL = "F3F4F6";
/** The widest a picture may be on a landscape A4 page with default margins, in pixels at 96 dpi. */
const PICTURE_WIDTH = 600;

function note(text: string): Paragraph {
  return new Paragraph({
    spacing: { after: 40 },
    children: [new TextRun({ text, color: NOTE_COLOUR, size: 18 })],
  });
}

function heading(text: string, level: "1" | "2"): Paragraph {
  return new Paragraph({
    heading: level === "1" ? HeadingLevel.HEADING_1 : HeadingLevel.HEADING_2,
    spacing: { before: level === "1" ? 260 : 180, after: 100 },
    children: [new TextRun({ text, bold: true })],
  });
}

function cell(
  lines: string[],
  options: { header?: boolean; total?: boolean; right?: boolean } = {},
): TableCell {
  const fill = options.header ? HEADER_FILL : options.total ? TOTAL_FILL : undefined;
  return new TableCell({
    shading: fill ? { type: ShadingType.CLEAR, fill, color: "auto" } : undefined,
    margins: { top: 40, bottom: 40, left: 80, right: 80 },
    children: (lines.length === 0 ? [""] : lines).map(
      (line, i) =>
        new Paragraph({
          alignment: options.right ? AlignmentType.RIGHT : AlignmentType.LEFT,
          children: [
            new TextRun({
              text: line,
              bold: options.header || options.total,
              size: i === 0 ? 20 : 18,
              color: i === 0 ? undefined : NOTE_COLOUR,
            }),
          ],
        }),
    ),
  });
}

function specCell(value: SpecCell, table: SpecTable, marked: ReadonlySet<number>, total = false): TableCell {
  const lines =
    value.count === 0 ? [] : [numbersText(value.numbers, marked), cellAmount(value, table.byCount)];
  return cell(lines, { total });
}

function fullWidth(rows: TableRow[]): Table {
  return new Table({ width: { size: 100, type: WidthType.PERCENTAGE }, rows });
}

export function specTableElement(table: SpecTable): Table {
  const marked = new Set(table.shared);
  return fullWidth([
    new TableRow({
      tableHeader: true,
      children: [rowHeading(table.mode), ...table.columns.map((c) => c.label), "合计"].map((label) =>
        cell([label], { header: true }),
      ),
    }),
    ...table.rows.map(
      (row) =>
        new TableRow({
          children: [
            cell([row.label], { header: true }),
            ...row.cells.map((c) => specCell(c, table, marked)),
            specCell(row.total, table, marked, true),
          ],
        }),
    ),
    new TableRow({
      children: [
        cell(["合计"], { header: true }),
        ...table.totals.map((c) => specCell(c, table, new Set(), true)),
        specCell(table.total, table, new Set(), true),
      ],
    }),
  ]);
}

function splitTableElement(
  rowLabel: string,
  analysis: PaperAnalysis,
  buckets: PaperAnalysis["byType"],
): Table {
  return fullWidth([
    new TableRow({
      tableHeader: true,
      children: [rowLabel, "题数", "分值", "占比"].map((label) => cell([label], { header: true })),
    }),
    ...buckets.map(
      (bucket) =>
        new TableRow({
          children: [
            cell([bucket.label]),
            cell([String(bucket.count)], { right: true }),
            cell([scoreText(bucket.score)], { right: true }),
            cell([shareText(bucket.score, analysis.score)], { right: true }),
          ],
        }),
    ),
  ]);
}

function picture(p: ChartPicture): Paragraph {
  const scale = Math.min(1, PICTURE_WIDTH / p.width);
  return new Paragraph({
    alignment: AlignmentType.CENTER,
    spacing: { after: 160 },
    children: [
      new ImageRun({
        type: "png",
        data: p.png,
        transformation: { width: Math.round(p.width * scale), height: Math.round(p.height * scale) },
        altText: { name: p.title, title: p.title, description: p.description },
      }),
    ],
  });
}

export function buildAnalysisDocument(input: AnalysisDocumentInput): Document {
  const { analysis, table } = input;
  const children: (Paragraph | Table)[] = [
    new Paragraph({
      heading: HeadingLevel.TITLE,
      alignment: AlignmentType.CENTER,
      spacing: { after: 160 },
      children: [new TextRun({ text: `${input.title}　${ANALYSIS_TITLE}`, bold: true })],
    }),
    new Paragraph({
      alignment: AlignmentType.CENTER,
      spacing: { after: 200 },
      children: [
        new TextRun({
          text: summaryFigures(analysis)
            .map((f) => `${f.label}：${f.value}`)
            .join("　·　"),
        }),
      ],
    }),
    ...summaryNotes(analysis, input.statedTotal).map(note),
    heading("分值分布", "1"),
  ];
  for (const split of splitTables(analysis)) {
    children.push(heading(split.title, "2"), splitTableElement(split.rowLabel, analysis, split.buckets));
    if (split.rowLabel === "知识点" && analysis.multiTagged.length > 0) children.push(note(MULTI_TAG_NOTE));
  }
  if (analysis.untagged.length > 0) {
    children.push(heading(untaggedHeading(analysis.untagged.length), "2"));
    for (const item of analysis.untagged)
      children.push(
        new Paragraph({ children: [new TextRun({ text: `第 ${item.number} 题　${item.title}` })] }),
      );
  }
  children.push(heading(TABLE_TITLE, "1"), specTableElement(table), ...tableNotes(table, analysis).map(note));
  if (input.pictures.length > 0) {
    children.push(heading("图表", "1"));
    for (const p of input.pictures)
      children.push(
        new Paragraph({
          keepNext: true,
          spacing: { before: 120 },
          children: [new TextRun({ text: p.title, bold: true })],
        }),
        picture(p),
      );
  }
  return new Document({
    creator: "Varnel",
    title: `${input.title} ${ANALYSIS_TITLE}`,
    styles: { default: { document: { run: { font: "宋体", size: 22 } } } },
    sections: [{ properties: { page: { size: { orientation: PageOrientation.LANDSCAPE } } }, children }],
  });
}
