// Builds the Word document of a paper: the plain one (text only) or the rich one (formatted text,
// editable formulas, embedded pictures). Loaded only when the user exports.
import {
  AlignmentType,
  BorderStyle,
  Document,
  Footer,
  HeadingLevel,
  ImageRun,
  ImportedXmlComponent,
  LineRuleType,
  PageBreak,
  PageNumber,
  Paragraph,
  type ParagraphChild,
  Tab,
  TabStopType,
  TextRun,
} from "docx";
import type { PaperDetail } from "@/lib/records";
import type * as model from "./document-model";
import { layoutHandout } from "./handout-layout";
import { DEFAULT_HANDOUT, type HandoutOptions } from "./handout-settings";
import { fetchPictures, fitPicture, type Picture, type PictureSource } from "./images";
import { layoutPaper } from "./paper-layout";
import { readPlainContent } from "./plain-content";
import { readRichContent } from "./rich-content";

export type ExportKind = "plain" | "rich";

const MONOSPACE = "Courier New";
const PICTURE_MISSING = "［图片无法获取］";

type Resources = {
  /** LaTeX to an `m:oMath` element, or null when it cannot be read. */
  omml: (latex: string) => string | null;
  pictures: Map<string, Picture | null>;
};

const HEADINGS = {
  Title: HeadingLevel.TITLE,
  Heading1: HeadingLevel.HEADING_1,
  Heading2: HeadingLevel.HEADING_2,
} as const;

/** Raw Office Math joins the paragraph as it is; the writer's own types do not list raw XML. */
function rawXml(xml: string): ParagraphChild {
  return ImportedXmlComponent.fromXmlString(xml) as unknown as ParagraphChild;
}

function textRun(run: model.TextRun): TextRun {
  return new TextRun({
    text: run.text,
    bold: run.bold,
    italics: run.italics,
    strike: run.strike,
    underline: run.underline ? {} : undefined,
    size: run.size,
    color: run.color,
    font: run.monospace ? MONOSPACE : undefined,
    break: run.breakBefore ? 1 : undefined,
  });
}

function latexSource(latex: string): TextRun {
  return new TextRun({ text: latex, font: MONOSPACE });
}

function writeRun(run: model.Run, resources: Resources): ParagraphChild {
  switch (run.kind) {
    case "text":
      return textRun(run);
    case "tab":
      return new TextRun({ children: [new Tab()] });
    case "math": {
      const omml = resources.omml(run.latex);
      return omml ? rawXml(omml) : latexSource(run.latex);
    }
    case "image": {
      const picture = resources.pictures.get(run.src);
      if (!picture)
        return new TextRun({
          text: run.alt ? `${PICTURE_MISSING}${run.alt}` : PICTURE_MISSING,
          color: "999999",
        });
      return new ImageRun({
        type: picture.type,
        data: picture.data,
        transformation: fitPicture(picture, run.width),
        altText: run.alt ? { name: run.alt, description: run.alt, title: run.alt } : undefined,
      });
    }
  }
}

function writeParagraph(paragraph: model.Paragraph, resources: Resources): Paragraph {
  let children: ParagraphChild[];
  if (paragraph.pageBreak) {
    children = [new PageBreak()];
  } else if (paragraph.displayMath !== undefined) {
    const omml = resources.omml(paragraph.displayMath);
    children = [omml ? rawXml(`<m:oMathPara>${omml}</m:oMathPara>`) : latexSource(paragraph.displayMath)];
  } else {
    children = paragraph.runs.map((run) => writeRun(run, resources));
  }
  const spacing =
    paragraph.before !== undefined || paragraph.after !== undefined
      ? { before: paragraph.before, after: paragraph.after }
      : undefined;
  const indent =
    paragraph.indentLeft !== undefined || paragraph.hanging !== undefined
      ? { left: paragraph.indentLeft, hanging: paragraph.hanging }
      : undefined;
  return new Paragraph({
    heading: paragraph.style ? HEADINGS[paragraph.style] : undefined,
    keepNext: paragraph.keepNext,
    tabStops: paragraph.tabStops?.map((position) => ({ type: TabStopType.LEFT, position })),
    alignment: paragraph.center ? AlignmentType.CENTER : undefined,
    spacing,
    indent,
    border: paragraph.quote
      ? { left: { style: BorderStyle.SINGLE, size: 12, color: "BBBBBB", space: 8 } }
      : undefined,
    children,
  });
}

function pictureAddresses(paragraphs: model.Paragraph[]): string[] {
  return paragraphs.flatMap((p) => p.runs.flatMap((run) => (run.kind === "image" ? [run.src] : [])));
}

export type BuildOptions =
  | { kind: "plain" }
  | {
      kind: "rich";
      /** Where pictures are fetched from. */
      pictures: PictureSource;
      /** Which copy and its layout; the students' copy with its defaults when left out. */
      handout?: HandoutOptions;
    };

/** "第 n 页 共 m 页", centred at the foot of every page. */
function pageNumberFooter(): Footer {
  return new Footer({
    children: [
      new Paragraph({
        alignment: AlignmentType.CENTER,
        children: [
          new TextRun({
            children: ["第 ", PageNumber.CURRENT, " 页 共 ", PageNumber.TOTAL_PAGES, " 页"],
            size: 18,
          }),
        ],
      }),
    ],
  });
}

/** The paper as a Word document, ready to pack. */
export async function buildPaperDocument(paper: PaperDetail, options: BuildOptions): Promise<Document> {
  let resources: Resources = { omml: () => null, pictures: new Map() };
  let paragraphs: model.Paragraph[];
  if (options.kind === "rich") {
    paragraphs = layoutHandout(paper, readRichContent, options.handout ?? DEFAULT_HANDOUT);
    const [{ latexToOmml }, pictures] = await Promise.all([
      import("./latex-to-omml"),
      fetchPictures(pictureAddresses(paragraphs), options.pictures),
    ]);
    resources = { omml: latexToOmml, pictures };
  } else {
    paragraphs = layoutPaper(paper, readPlainContent);
  }
  return new Document({
    creator: "Varnel",
    title: paper.title,
    description: paper.description || undefined,
    styles: {
      default: {
        document: {
          run: { font: "宋体", size: 22 },
          // Stated, not left to the default: LibreOffice reads a line spacing without a rule as exact.
          paragraph: { spacing: { line: 320, lineRule: LineRuleType.AUTO } },
        },
      },
    },
    sections: [
      {
        ...(options.kind === "rich" ? { footers: { default: pageNumberFooter() } } : {}),
        children: paragraphs.map((p) => writeParagraph(p, resources)),
      },
    ],
  });
}
