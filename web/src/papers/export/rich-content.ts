// A content document as formatted blocks: text with its marks, formulas, pictures, and lists and
// quotations as indented paragraphs with their markers.
import type { JSONContent, JSONMark } from "@/lib/records";
import type { ContentBlock, Run, TextRun } from "./document-model";

const LEVEL_INDENT = 360;

type Look = Omit<TextRun, "kind" | "text">;

function isNode(value: unknown): value is JSONContent {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function children(node: JSONContent): JSONContent[] {
  return Array.isArray(node.content) ? node.content.filter(isNode) : [];
}

function lookOf(marks: JSONMark[] | undefined, base: Look): Look {
  const look: Look = { ...base };
  for (const mark of marks ?? []) {
    if (mark.type === "bold") look.bold = true;
    else if (mark.type === "italic") look.italics = true;
    else if (mark.type === "strike") look.strike = true;
    else if (mark.type === "underline" || mark.type === "link") look.underline = true;
    else if (mark.type === "code") look.monospace = true;
  }
  return look;
}

function latexOf(node: JSONContent): string {
  const latex = node.attrs?.latex;
  return typeof latex === "string" ? latex.trim() : "";
}

/** The inline runs of a text block; a hard break puts a line break before what follows. */
function inlineRuns(nodes: JSONContent[], base: Look): Run[] {
  const runs: Run[] = [];
  let breakPending = false;
  for (const node of nodes) {
    if (node.type === "hardBreak") {
      breakPending = true;
    } else if (node.type === "mathInline" || node.type === "math") {
      const latex = latexOf(node);
      if (latex !== "") runs.push({ kind: "math", latex });
    } else if (node.type === "image") {
      runs.push(imageRun(node));
    } else if (typeof node.text === "string" && node.text !== "") {
      const run: TextRun = { kind: "text", text: node.text, ...lookOf(node.marks, base) };
      if (breakPending) run.breakBefore = true;
      breakPending = false;
      runs.push(run);
    } else {
      runs.push(...inlineRuns(children(node), base));
    }
  }
  return runs;
}

function imageRun(node: JSONContent): Run {
  const { src, alt, width } = node.attrs ?? {};
  return {
    kind: "image",
    src: typeof src === "string" ? src : "",
    alt: typeof alt === "string" ? alt : "",
    width: typeof width === "number" || typeof width === "string" ? width : null,
  };
}

type Context = { indent: number; quote: boolean };

function listBlocks(list: JSONContent, context: Context): ContentBlock[] {
  const ordered = list.type === "orderedList";
  const start = typeof list.attrs?.start === "number" ? list.attrs.start : 1;
  const inner: Context = { ...context, indent: context.indent + LEVEL_INDENT };
  return children(list).flatMap((item, index) => {
    const marker: TextRun = { kind: "text", text: ordered ? `${start + index}. ` : "• " };
    const blocks = children(item).flatMap((child) => blocksOf(child, inner));
    const first = blocks[0];
    if (first && first.displayMath === undefined) first.runs = [marker, ...first.runs];
    else blocks.unshift({ runs: [marker], indent: inner.indent, quote: inner.quote || undefined });
    return blocks;
  });
}

function blocksOf(node: JSONContent, context: Context): ContentBlock[] {
  const at = (runs: Run[], extra: Partial<ContentBlock> = {}): ContentBlock => {
    const block: ContentBlock = { runs, ...extra };
    if (context.indent > 0) block.indent = context.indent;
    if (context.quote) block.quote = true;
    return block;
  };
  switch (node.type) {
    case "paragraph":
      return [at(inlineRuns(children(node), {}))];
    case "heading":
      return [at(inlineRuns(children(node), { bold: true }))];
    case "math": {
      const latex = latexOf(node);
      return latex === "" ? [] : [at([], { displayMath: latex })];
    }
    case "image":
      return [at([imageRun(node)])];
    case "codeBlock": {
      const lines = children(node)
        .map((child) => child.text ?? "")
        .join("")
        .split("\n");
      return [
        at(
          lines.map((line, i) => ({
            kind: "text",
            text: line,
            monospace: true,
            breakBefore: i > 0 || undefined,
          })),
        ),
      ];
    }
    case "blockquote":
      return children(node).flatMap((child) =>
        blocksOf(child, { indent: context.indent + LEVEL_INDENT, quote: true }),
      );
    case "bulletList":
    case "orderedList":
      return listBlocks(node, context);
    case "horizontalRule":
      return [];
    default: {
      const parts = children(node);
      if (parts.length === 0) return typeof node.text === "string" ? [at(inlineRuns([node], {}))] : [];
      const blockish = parts.some(
        (part) => part.type !== "text" && part.type !== "hardBreak" && part.type !== "mathInline",
      );
      return blockish ? parts.flatMap((part) => blocksOf(part, context)) : [at(inlineRuns(parts, {}))];
    }
  }
}

function shows(run: Run): boolean {
  return run.kind !== "text" || run.text.trim() !== "";
}

/** A content document as blocks; null when it holds no text, formula or picture. */
export function readRichContent(value: unknown): ContentBlock[] | null {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value === "string")
    return value.trim() === "" ? null : [{ runs: [{ kind: "text", text: value }] }];
  if (!isNode(value)) return null;
  const blocks = blocksOf(value, { indent: 0, quote: false }).filter(
    (block) => block.displayMath !== undefined || block.runs.some(shows),
  );
  return blocks.length === 0 ? null : blocks;
}
