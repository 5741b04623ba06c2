// Reads a Word document (.docx) into the content document a paste gives: paragraphs in order with
// their bold, italic, underline and strike-through; superscripts and subscripts; headings; Word's
// automatic numbering as text; tables as rows of text; pictures as data-URL images (the rich input
// moves them to the server, as it does pasted ones); equations as formula nodes holding LaTeX.
// What cannot be brought over stays visible in the text and is listed as a warning with the number
// of the paragraph it is in.
import type { JSONContent } from "@/lib/records/content";
import { NumberingCounter, readNumbering } from "./numbering";
import { OmmlError, ommlText, ommlToLatex } from "./omml-latex";
import { DocxReadError, openPackage, type WordPackage } from "./package";
import { pictureKind, toDataUrl } from "./pictures";
import {
  child,
  childValue,
  descendant,
  descendants,
  elements,
  parseXml,
  textContent,
  type XmlElement,
  XmlError,
} from "./xml";

export type ImportWarning = { paragraph: number; message: string };

export type DocxContent = {
  doc: JSONContent;
  warnings: ImportWarning[];
  paragraphs: number;
  formulas: number;
  pictures: number;
};

export type ProgressReport = (done: number, total: number) => void;

export const WARNINGS = {
  formulaFailed: "公式无法转换，已保留原文",
  oleFormula: "公式为图片，需手工改写",
  oleObject: "嵌入对象已按其预览图片导入",
  unsupportedPicture: (kind: string) => `${kind} 格式的图片浏览器无法显示，已用占位文字代替`,
  missingPicture: "图片在文档中缺失，已用占位文字代替",
  symbol: "特殊符号无法识别，已用占位文字代替",
  drawing: "图表或绘制的图形无法导入，已用占位文字代替",
} as const;

/** Between the cells of a table row: wide enough to read as columns, and white space to the grammar. */
export const CELL_SEPARATOR = "\u3000\u3000";

type Mark = { type: string };
type Inline =
  | { kind: "text"; text: string; marks: Mark[]; tab?: true }
  | { kind: "node"; node: JSONContent }
  | { kind: "block"; node: JSONContent };

type Style = { basedOn?: string; outline?: number; numId?: string; ilvl?: number; name?: string };

// biome-ignore format: a table reads better in rows
const SUPERSCRIPTS: Record<string, string> = {
  "0": "⁰", "1": "¹", "2": "²", "3": "³", "4": "⁴", "5": "⁵", "6": "⁶", "7": "⁷", "8": "⁸", "9": "⁹",
  "+": "⁺", "-": "⁻", "−": "⁻", "=": "⁼", "(": "⁽", ")": "⁾", n: "ⁿ", i: "ⁱ",
};
// biome-ignore format: a table reads better in rows
const SUBSCRIPTS: Record<string, string> = {
  "0": "₀", "1": "₁", "2": "₂", "3": "₃", "4": "₄", "5": "₅", "6": "₆", "7": "₇", "8": "₈", "9": "₉",
  "+": "₊", "-": "₋", "−": "₋", "=": "₌", "(": "₍", ")": "₎",
};

function isOn(node: XmlElement | undefined): boolean {
  if (!node) return false;
  const value = node.attrs["w:val"];
  return value === undefined || !["0", "false", "off", "none"].includes(value);
}

function readStyles(root: XmlElement | null): Map<string, Style> {
  const styles = new Map<string, Style>();
  if (!root) return styles;
  for (const style of elements(root).filter((e) => e.name === "w:style")) {
    const pPr = child(style, "w:pPr");
    const numPr = child(pPr, "w:numPr");
    const outline = childValue(pPr, "w:outlineLvl");
    styles.set(style.attrs["w:styleId"] ?? "", {
      basedOn: childValue(style, "w:basedOn"),
      name: childValue(style, "w:name"),
      outline: outline === undefined ? undefined : Number(outline),
      numId: childValue(numPr, "w:numId"),
      ilvl: childValue(numPr, "w:ilvl") === undefined ? undefined : Number(childValue(numPr, "w:ilvl")),
    });
  }
  return styles;
}

function readRelationships(text: string | null): Map<string, string> {
  const targets = new Map<string, string>();
  if (!text) return targets;
  for (const rel of descendants(parseXml(text), "Relationship")) {
    const target = rel.attrs.Target ?? "";
    if (rel.attrs.TargetMode === "External") continue;
    const path = target.startsWith("/") ? target.slice(1) : `word/${target}`;
    // Resolve "../" steps against the word folder.
    const parts: string[] = [];
    for (const part of path.split("/")) {
      if (part === "..") parts.pop();
      else if (part !== ".") parts.push(part);
    }
    targets.set(rel.attrs.Id ?? "", parts.join("/"));
  }
  return targets;
}

function parsePart(pkg: WordPackage, name: string): XmlElement | null {
  const text = pkg.text(name);
  if (text === null) return null;
  try {
    return parseXml(text);
  } catch (error) {
    if (error instanceof XmlError) throw new DocxReadError("corrupt");
    throw error;
  }
}

function markedText(text: string, marks: Mark[]): JSONContent {
  return marks.length === 0 ? { type: "text", text } : { type: "text", text, marks };
}

/** A visible marker for what did not come over: monospace, in brackets. */
function marker(text: string): Inline {
  return { kind: "node", node: { type: "text", text: `［${text}］`, marks: [{ type: "code" }] } };
}

function escapeLatexText(text: string): string {
  return text.replace(/[\\{}$&#%_^~]/g, (c) => (c === "\\" ? "\\backslash " : `\\${c}`));
}

class Reader {
  readonly warnings: ImportWarning[] = [];
  formulas = 0;
  pictures = 0;
  paragraph = 0;
  private readonly numbering: NumberingCounter;

  constructor(
    private readonly pkg: WordPackage,
    private readonly rels: Map<string, string>,
    private readonly styles: Map<string, Style>,
    numbering: XmlElement | null,
    private readonly notes: Map<string, string>,
    private readonly progress: () => void,
  ) {
    this.numbering = new NumberingCounter(readNumbering(numbering));
  }

  warn(message: string): void {
    this.warnings.push({ paragraph: this.paragraph, message });
  }

  /** A style's setting, looked up its `basedOn` chain. */
  private styleValue<K extends keyof Style>(styleId: string | undefined, key: K): Style[K] | undefined {
    let id = styleId;
    for (let depth = 0; id !== undefined && depth < 20; depth += 1) {
      const style = this.styles.get(id);
      if (!style) return undefined;
      if (style[key] !== undefined) return style[key];
      id = style.basedOn;
    }
    return undefined;
  }

  /** The body's blocks, in order. */
  blocks(container: XmlElement): JSONContent[] {
    const out: JSONContent[] = [];
    for (const node of elements(container)) {
      if (node.name === "w:p") out.push(...this.paragraphBlocks(node));
      else if (node.name === "w:tbl") out.push(...this.tableBlocks(node));
      else if (node.name === "w:sdt") out.push(...this.blocks(child(node, "w:sdtContent") ?? node));
      else if (node.name === "w:customXml" || node.name === "w:ins") out.push(...this.blocks(node));
    }
    return out;
  }

  private headingLevel(pPr: XmlElement | undefined): number | null {
    const styleId = childValue(pPr, "w:pStyle");
    const direct = childValue(pPr, "w:outlineLvl");
    const outline = direct === undefined ? this.styleValue(styleId, "outline") : Number(direct);
    if (outline !== undefined && outline >= 0 && outline < 9) return Math.min(outline + 1, 6);
    const name = (this.styleValue(styleId, "name") ?? styleId ?? "").toLowerCase();
    if (name === "title") return 1;
    const heading = /^heading ?([1-9])$/.exec(name);
    return heading ? Math.min(Number(heading[1]), 6) : null;
  }

  private numberLabel(pPr: XmlElement | undefined): string | null {
    const numPr = child(pPr, "w:numPr");
    const styleId = childValue(pPr, "w:pStyle");
    const numId = childValue(numPr, "w:numId") ?? this.styleValue(styleId, "numId");
    if (numId === undefined) return null;
    const ilvlText = childValue(numPr, "w:ilvl");
    const ilvl = ilvlText === undefined ? (this.styleValue(styleId, "ilvl") ?? 0) : Number(ilvlText);
    return this.numbering.next(numId, ilvl);
  }

  private paragraphBlocks(p: XmlElement): JSONContent[] {
    this.paragraph += 1;
    this.progress();
    const pPr = child(p, "w:pPr");
    const level = this.headingLevel(pPr);
    const label = this.numberLabel(pPr);
    const items: Inline[] = [];
    if (label !== null) items.push({ kind: "text", text: `${label} `, marks: [] });
    this.inlines(p, [], items, p);
    typedSubQuestionNumber(items);
    const wrap = (content: JSONContent[]): JSONContent =>
      level === null
        ? { type: "paragraph", ...(content.length > 0 ? { content } : {}) }
        : { type: "heading", attrs: { level }, ...(content.length > 0 ? { content } : {}) };
    return splitAtBlocks(items, wrap);
  }

  private tableBlocks(table: XmlElement): JSONContent[] {
    const out: JSONContent[] = [];
    for (const row of elements(table).filter((e) => e.name === "w:tr")) {
      const items: Inline[] = [];
      const cells = elements(row).filter((e) => e.name === "w:tc" || e.name === "w:sdt");
      cells.forEach((cell, index) => {
        if (index > 0) items.push({ kind: "text", text: CELL_SEPARATOR, marks: [] });
        const paragraphs = descendants(cell, "w:p");
        paragraphs.forEach((p, i) => {
          this.paragraph += 1;
          this.progress();
          if (i > 0) items.push({ kind: "text", text: " ", marks: [] });
          const label = this.numberLabel(child(p, "w:pPr"));
          if (label !== null) items.push({ kind: "text", text: `${label} `, marks: [] });
          this.inlines(p, [], items, p);
        });
      });
      out.push(
        ...splitAtBlocks(items, (content) => ({ type: "paragraph", ...(content.length ? { content } : {}) })),
      );
    }
    return out;
  }

  /** The inline content of a paragraph (or of a container inside one), in order. */
  private inlines(node: XmlElement, marks: Mark[], out: Inline[], paragraph: XmlElement): void {
    for (const part of elements(node)) {
      switch (part.name) {
        case "w:pPr":
        case "w:del":
        case "w:moveFrom":
        case "w:bookmarkStart":
        case "w:bookmarkEnd":
        case "w:proofErr":
        case "w:commentRangeStart":
        case "w:commentRangeEnd":
          break;
        case "w:r":
          this.run(part, out);
          break;
        case "m:oMathPara":
          for (const math of descendants(part, "m:oMath")) out.push(this.formula(math, true));
          break;
        case "m:oMath":
          out.push(this.formula(part, standsAlone(paragraph)));
          break;
        case "w:sdt":
          this.inlines(child(part, "w:sdtContent") ?? part, marks, out, paragraph);
          break;
        default:
          // Hyperlinks, insertions, smart tags, simple fields: their runs read as any others.
          this.inlines(part, marks, out, paragraph);
      }
    }
  }

  private formula(oMath: XmlElement, display: boolean): Inline {
    this.formulas += 1;
    try {
      const latex = ommlToLatex(oMath);
      if (latex === "") return { kind: "text", text: "", marks: [] };
      return display
        ? { kind: "block", node: { type: "math", attrs: { latex } } }
        : { kind: "node", node: { type: "mathInline", attrs: { latex } } };
    } catch (error) {
      if (!(error instanceof OmmlError)) throw error;
      this.warn(WARNINGS.formulaFailed);
      return marker(`公式：${ommlText(oMath)}`);
    }
  }

  private runMarks(rPr: XmlElement | undefined): { marks: Mark[]; script: "sup" | "sub" | null } {
    const marks: Mark[] = [];
    if (isOn(child(rPr, "w:b"))) marks.push({ type: "bold" });
    if (isOn(child(rPr, "w:i"))) marks.push({ type: "italic" });
    const underline = child(rPr, "w:u");
    if (underline && underline.attrs["w:val"] !== "none") marks.push({ type: "underline" });
    if (isOn(child(rPr, "w:strike")) || isOn(child(rPr, "w:dstrike"))) marks.push({ type: "strike" });
    const align = childValue(rPr, "w:vertAlign");
    return { marks, script: align === "superscript" ? "sup" : align === "subscript" ? "sub" : null };
  }

  private run(run: XmlElement, out: Inline[]): void {
    const { marks, script } = this.runMarks(child(run, "w:rPr"));
    const push = (text: string) => {
      if (text === "") return;
      if (script === null) out.push({ kind: "text", text, marks });
      else out.push(scripted(text, script, marks));
    };
    this.runParts(elements(run), push, out);
  }

  private runParts(parts: XmlElement[], push: (text: string) => void, out: Inline[]): void {
    for (const part of parts) {
      switch (part.name) {
        case "w:t":
          push(part.children.filter((c): c is string => typeof c === "string").join(""));
          break;
        case "w:tab":
        case "w:ptab":
          out.push({ kind: "text", text: "\u3000", marks: [], tab: true });
          break;
        case "w:br":
        case "w:cr":
          if (part.attrs["w:type"] !== "page" && part.attrs["w:type"] !== "column")
            out.push({ kind: "node", node: { type: "hardBreak" } });
          break;
        case "w:noBreakHyphen":
          push("-");
          break;
        case "w:sym":
          out.push(this.symbol(part));
          break;
        case "w:footnoteReference":
        case "w:endnoteReference": {
          // The note's text stays beside its mark, so it is not lost with the notes' part.
          const note = this.notes.get(`${part.name}:${part.attrs["w:id"] ?? ""}`);
          if (note) out.push(marker(`注：${note}`));
          break;
        }
        case "w:drawing":
          out.push(...this.drawing(part));
          break;
        case "w:pict":
          out.push(...this.vmlPictures(part, false));
          break;
        case "w:object":
          out.push(...this.oleObject(part));
          break;
        case "mc:AlternateContent": {
          // The first choice is the current form; the fallback is for older readers.
          const choice = child(part, "mc:Choice") ?? child(part, "mc:Fallback");
          if (choice) this.runParts(elements(choice), push, out);
          break;
        }
        default:
          break;
      }
    }
  }

  private symbol(sym: XmlElement): Inline {
    const code = Number.parseInt(sym.attrs["w:char"] ?? "", 16);
    // Symbol-font characters live in the private use area (F0xx) and have no fixed Unicode form.
    if (Number.isFinite(code) && code > 0x1f && (code < 0xe000 || code > 0xf8ff))
      return { kind: "text", text: String.fromCodePoint(code), marks: [] };
    this.warn(WARNINGS.symbol);
    return marker("符号");
  }

  private picture(relId: string | undefined, widthPx: number | null, alt: string): Inline {
    const name = relId === undefined ? undefined : this.rels.get(relId);
    const bytes = name === undefined ? null : this.pkg.bytes(name);
    if (bytes === null) {
      this.warn(WARNINGS.missingPicture);
      return marker("图片缺失");
    }
    const kind = pictureKind(bytes);
    if (kind.shown === false) {
      this.warn(WARNINGS.unsupportedPicture(kind.label));
      return marker(`${kind.label} 图片，无法显示`);
    }
    this.pictures += 1;
    const attrs: Record<string, unknown> = { src: toDataUrl(bytes, kind.mime) };
    if (alt !== "") attrs.alt = alt;
    if (widthPx !== null && widthPx > 0) attrs.width = Math.round(widthPx);
    return { kind: "block", node: { type: "image", attrs } };
  }

  private drawing(drawing: XmlElement): Inline[] {
    const found: Inline[] = [];
    for (const blip of descendants(drawing, "a:blip")) {
      const extent = descendant(drawing, "wp:extent");
      const cx = Number(extent?.attrs.cx ?? "0");
      const docPr = descendant(drawing, "wp:docPr");
      found.push(this.picture(blip.attrs["r:embed"], cx > 0 ? cx / 9525 : null, docPr?.attrs.descr ?? ""));
    }
    // A text box's paragraphs stay in the text, where the box was.
    const boxes = descendants(drawing, "w:txbxContent");
    for (const box of boxes) {
      for (const p of descendants(box, "w:p")) {
        found.push({ kind: "text", text: " ", marks: [] });
        this.inlines(p, [], found, p);
      }
    }
    // A chart, or shapes drawn in Word (a geometry figure), has no picture to bring over.
    if (found.length === 0 && boxes.length === 0) found.push(this.lostDrawing());
    return found;
  }

  private lostDrawing(): Inline {
    this.warn(WARNINGS.drawing);
    return marker("图表或图形，无法导入");
  }

  /** VML pictures (older documents, and the previews of embedded objects). */
  private vmlPictures(container: XmlElement, quiet: boolean): Inline[] {
    const found: Inline[] = [];
    for (const data of descendants(container, "v:imagedata")) {
      const shape = descendants(container, "v:shape")[0];
      const width = /(?:^|;)\s*width:\s*([\d.]+)(pt|px|in|cm)?/.exec(shape?.attrs.style ?? "");
      const factor = { pt: 4 / 3, px: 1, in: 96, cm: 96 / 2.54 }[(width?.[2] ?? "pt") as "pt"] ?? 4 / 3;
      const px = width ? Number(width[1]) * factor : null;
      found.push(this.picture(data.attrs["r:id"] ?? data.attrs["r:pict"], px, data.attrs["o:title"] ?? ""));
    }
    if (!quiet) {
      const boxes = descendants(container, "w:txbxContent");
      for (const box of boxes) {
        for (const p of descendants(box, "w:p")) {
          found.push({ kind: "text", text: " ", marks: [] });
          this.inlines(p, [], found, p);
        }
      }
      if (found.length === 0 && boxes.length === 0 && elements(container).length > 0)
        found.push(this.lostDrawing());
    }
    return found;
  }

  /** An embedded object: its stored preview picture, and a warning saying what it was. */
  private oleObject(object: XmlElement): Inline[] {
    const ole = descendant(object, "o:OLEObject");
    const progId = ole?.attrs.ProgID ?? "";
    const equation = /equation|mathtype|dsmt/i.test(progId);
    if (equation) this.formulas += 1;
    this.warn(equation ? WARNINGS.oleFormula : WARNINGS.oleObject);
    const preview = this.vmlPictures(object, true);
    return preview.length > 0 ? preview : [marker(equation ? "公式对象" : "嵌入对象")];
  }
}

/**
 * A paragraph typed as "（1）…" reads as a sub-question: the grammar takes only ASCII parentheses
 * there, and Chinese papers number sub-questions with full-width ones.
 */
function typedSubQuestionNumber(items: Inline[]): void {
  const first = items.find((item) => item.kind !== "text" || item.text.trim() !== "");
  if (first?.kind !== "text") return;
  first.text = first.text.replace(/^(\s*)（([1-9]\d*)）\s*/, "$1($2) ");
}

/** Whether a paragraph holds a formula and nothing else to show: Word's display equation. */
function standsAlone(paragraph: XmlElement): boolean {
  let formulas = 0;
  let other = false;
  const visit = (node: XmlElement) => {
    for (const part of elements(node)) {
      if (part.name === "m:oMath" || part.name === "m:oMathPara") formulas += 1;
      else if (part.name === "w:t")
        other ||= part.children.some((c) => typeof c === "string" && c.trim() !== "");
      else if (part.name === "w:drawing" || part.name === "w:pict" || part.name === "w:object") other = true;
      else if (part.name !== "w:pPr") visit(part);
    }
  };
  visit(paragraph);
  return formulas === 1 && !other;
}

/** Superscript or subscript text: as Unicode characters where each has one, else as a formula. */
function scripted(text: string, script: "sup" | "sub", marks: Mark[]): Inline {
  const table = script === "sup" ? SUPERSCRIPTS : SUBSCRIPTS;
  const chars = [...text];
  if (chars.every((c) => table[c] !== undefined))
    return { kind: "text", text: chars.map((c) => table[c]).join(""), marks };
  const body = /^[\x20-\x7e]*$/.test(text)
    ? escapeLatexText(text.trim())
    : `\\text{${escapeLatexText(text.trim())}}`;
  return {
    kind: "node",
    node: { type: "mathInline", attrs: { latex: `{}${script === "sup" ? "^" : "_"}{${body}}` } },
  };
}

function sameMarks(a: Mark[], b: Mark[]): boolean {
  return a.length === b.length && a.every((mark, i) => mark.type === b[i]?.type);
}

/** Inline items as blocks: a picture or display formula ends the paragraph and stands on its own. */
function splitAtBlocks(items: Inline[], wrap: (content: JSONContent[]) => JSONContent): JSONContent[] {
  const blocks: JSONContent[] = [];
  let content: JSONContent[] = [];
  let pendingText: { text: string; marks: Mark[] } | null = null;
  let sawBlock = false;
  const flushText = () => {
    if (pendingText && pendingText.text !== "") content.push(markedText(pendingText.text, pendingText.marks));
    pendingText = null;
  };
  const flushParagraph = (force: boolean) => {
    flushText();
    const visible = content.some((node) => node.type !== "text" || (node.text ?? "").trim() !== "");
    if (visible || force) blocks.push(wrap(content));
    content = [];
  };
  // A tab goes with the text after it, so "A. 3<tab>B. 4" with bold labels keeps white space
  // before each label in the label's own text, where the option splitter looks for it.
  let tab = "";
  const addText = (text: string, marks: Mark[]) => {
    if (pendingText && sameMarks(pendingText.marks, marks)) pendingText.text += text;
    else {
      flushText();
      pendingText = { text, marks };
    }
  };
  const flushTab = () => {
    if (tab !== "") addText(tab, []);
    tab = "";
  };
  for (const item of items) {
    if (item.kind === "text" && item.tab) {
      tab += item.text;
    } else if (item.kind === "text") {
      const decorated = item.marks.some((mark) => mark.type === "underline" || mark.type === "strike");
      if (decorated) flushTab();
      addText(tab + item.text, item.marks);
      tab = "";
    } else if (item.kind === "node") {
      flushTab();
      flushText();
      content.push(item.node);
    } else {
      flushTab();
      flushParagraph(false);
      blocks.push(item.node);
      sawBlock = true;
    }
  }
  flushTab();
  // An empty paragraph stays (a blank line); one emptied by a picture or formula leaves nothing.
  flushParagraph(!sawBlock);
  return blocks;
}

/** Each note's text by "reference element:id". */
function readNotes(root: XmlElement | null, element: string, reference: string): [string, string][] {
  if (!root) return [];
  return elements(root)
    .filter((note) => note.name === element)
    .map((note): [string, string] => [
      `${reference}:${note.attrs["w:id"] ?? ""}`,
      descendants(note, "w:t").map(textContent).join("").trim(),
    ])
    .filter(([, text]) => text !== "");
}

/** The paragraphs the reader counts: those of the body and its tables, not of text boxes. */
function countParagraphs(node: XmlElement): number {
  let count = 0;
  for (const part of elements(node)) {
    if (part.name === "w:p") count += 1;
    if (part.name !== "w:txbxContent" && part.name !== "mc:Fallback") count += countParagraphs(part);
  }
  return count;
}

/** Reads the document; throws `DocxReadError` for a file that is not a readable Word document. */
export function readDocx(bytes: Uint8Array, onProgress?: ProgressReport): DocxContent {
  const pkg = openPackage(bytes);
  const document = parsePart(pkg, "word/document.xml");
  const body = document && descendant(document, "w:body");
  if (!body) throw new DocxReadError("corrupt");
  let rels: Map<string, string>;
  try {
    rels = readRelationships(pkg.text("word/_rels/document.xml.rels"));
  } catch {
    throw new DocxReadError("corrupt");
  }
  const total = countParagraphs(body);
  let lastReport = 0;
  const reader = new Reader(
    pkg,
    rels,
    readStyles(parsePart(pkg, "word/styles.xml")),
    parsePart(pkg, "word/numbering.xml"),
    new Map([
      ...readNotes(parsePart(pkg, "word/footnotes.xml"), "w:footnote", "w:footnoteReference"),
      ...readNotes(parsePart(pkg, "word/endnotes.xml"), "w:endnote", "w:endnoteReference"),
    ]),
    () => {
      if (onProgress && (reader.paragraph - lastReport >= 25 || reader.paragraph === total)) {
        lastReport = reader.paragraph;
        onProgress(reader.paragraph, total);
      }
    },
  );
  const blocks = reader.blocks(body);
  return {
    doc: { type: "doc", content: blocks.length > 0 ? blocks : [{ type: "paragraph" }] },
    warnings: reader.warnings,
    paragraphs: reader.paragraph,
    formulas: reader.formulas,
    pictures: reader.pictures,
  };
}
