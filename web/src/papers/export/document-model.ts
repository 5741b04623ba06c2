// The Word document as plain data: paragraphs and runs in the format's own units (spacing and
// indents in twentieths of a point, sizes in half-points, colours as RGB hex). The paper layout makes
// it, the writer turns it into the file; neither knows the other's library.

export type TextRun = {
  kind: "text";
  text: string;
  bold?: boolean;
  italics?: boolean;
  strike?: boolean;
  underline?: boolean;
  monospace?: boolean;
  size?: number;
  color?: string;
  /** A line break before the text (a hard break in the content). */
  breakBefore?: boolean;
};

/** An inline formula, written as Office Math, or as its source where it cannot be converted. */
export type MathRun = { kind: "math"; latex: string };

/** A picture by its address; `width` is the content's own width setting (pixels or a percentage). */
export type ImageRun = { kind: "image"; src: string; alt: string; width: number | string | null };

/** A jump to the paragraph's next tab stop (options laid out in columns). */
export type TabRun = { kind: "tab" };

export type Run = TextRun | MathRun | ImageRun | TabRun;

export type ParagraphStyle = "Title" | "Heading1" | "Heading2";

export type Paragraph = {
  style?: ParagraphStyle;
  center?: boolean;
  before?: number;
  after?: number;
  indentLeft?: number;
  hanging?: number;
  /** A paragraph that holds only a page break. */
  pageBreak?: boolean;
  /** A paragraph that holds one block formula (display math). */
  displayMath?: string;
  /** A quotation: marked with a bar on its left. */
  quote?: boolean;
  /** Kept on the page of the paragraph after it (a question with its options). */
  keepNext?: boolean;
  /** Left tab stops, from the text's left edge. */
  tabStops?: number[];
  runs: Run[];
};

/** One block of a content document, before it is placed: extra indent and its runs. */
export type ContentBlock = {
  runs: Run[];
  indent?: number;
  quote?: boolean;
  displayMath?: string;
};

/** Reads a content document as blocks; null when it holds nothing to show. */
export type ContentReader = (value: unknown) => ContentBlock[] | null;

export function text(value: string, style: Omit<TextRun, "kind" | "text"> = {}): TextRun {
  return { kind: "text", text: value, ...style };
}
