// TeX between dollar signs in pasted plain text: "$x^2$" becomes an inline formula node, "$$…$$" a
// block formula (also when its opening and closing "$$" stand on lines of their own). Code keeps its
// dollars, and "\$" is a dollar sign. Pure; it never fails: a dollar that opens nothing stays text.
import type { JSONContent } from "@/lib/records";
import { allText } from "@/lib/structured-text";

type Piece = { kind: "text"; text: string } | { kind: "inline" | "block"; latex: string };

const SPACE = /\s/;

/** Where the unescaped closing delimiter starts, searching from `from`; -1 when there is none. */
function closingAt(text: string, from: number, delimiter: "$" | "$$"): number {
  for (let i = from; i < text.length; i += 1) {
    if (text[i] === "\\") i += 1;
    else if (text.startsWith(delimiter, i)) return i;
  }
  return -1;
}

/**
 * A text cut into plain text and formulas. An inline formula's dollars hug its source, as TeX
 * writers type them ("$x$", not "$ x $"), and the closing one is not followed by a digit: so
 * "价格 $5 和 $6" stays text.
 */
export function dollarPieces(text: string): Piece[] {
  const pieces: Piece[] = [];
  let plain = "";
  const flush = () => {
    if (plain !== "") pieces.push({ kind: "text", text: plain });
    plain = "";
  };
  let i = 0;
  while (i < text.length) {
    if (text[i] === "\\" && text[i + 1] === "$") {
      plain += "$";
      i += 2;
      continue;
    }
    if (text.startsWith("$$", i)) {
      const end = closingAt(text, i + 2, "$$");
      const latex = end < 0 ? "" : text.slice(i + 2, end).trim();
      if (latex !== "") {
        flush();
        pieces.push({ kind: "block", latex });
        i = end + 2;
      } else {
        plain += "$$";
        i += 2;
      }
      continue;
    }
    if (text[i] === "$") {
      const end = closingAt(text, i + 1, "$");
      const latex = end < 0 ? "" : text.slice(i + 1, end);
      const hugs =
        latex !== "" &&
        !SPACE.test(latex[0] ?? "") &&
        !SPACE.test(latex.at(-1) ?? "") &&
        !/\d/.test(text[end + 1] ?? "");
      if (hugs) {
        flush();
        pieces.push({ kind: "inline", latex });
        i = end + 1;
        continue;
      }
    }
    plain += text[i];
    i += 1;
  }
  flush();
  return pieces;
}

const isCode = (node: JSONContent) => (node.marks ?? []).some((mark) => mark.type === "code");

/** A text block with its formulas read; a block formula cuts its line into the lines around it. */
function readLine(block: JSONContent): JSONContent[] {
  const parts: ({ line: JSONContent[] } | { formula: JSONContent })[] = [];
  let line: JSONContent[] = [];
  parts.push({ line });
  for (const node of block.content ?? []) {
    if (node.type !== "text" || typeof node.text !== "string" || isCode(node)) {
      line.push(node);
      continue;
    }
    for (const piece of dollarPieces(node.text)) {
      if (piece.kind === "text") line.push({ ...node, text: piece.text });
      else if (piece.kind === "inline") line.push({ type: "mathInline", attrs: { latex: piece.latex } });
      else {
        line = [];
        parts.push({ formula: { type: "math", attrs: { latex: piece.latex } } }, { line });
      }
    }
  }
  return parts.flatMap((part, index) => {
    if ("formula" in part) return [part.formula];
    const content = trimLine(part.line, index > 0, index < parts.length - 1);
    // The first line always stays, so that a numbered line keeps its place.
    return content.length > 0 || index === 0 ? [lineBlock(block, content)] : [];
  });
}

function lineBlock(block: JSONContent, content: JSONContent[]): JSONContent {
  const { content: _old, ...rest } = block;
  return content.length > 0 ? { ...rest, content } : rest;
}

/** White space next to a block formula that was cut out goes with it. */
function trimLine(nodes: JSONContent[], start: boolean, end: boolean): JSONContent[] {
  const out = [...nodes];
  const edit = (index: number, trim: (s: string) => string) => {
    const node = out[index];
    if (node?.type !== "text" || typeof node.text !== "string") return;
    const text = trim(node.text);
    if (text === "") out.splice(index, 1);
    else out[index] = { ...node, text };
  };
  if (end) edit(out.length - 1, (s) => s.trimEnd());
  if (start) edit(0, (s) => s.trimStart());
  return out;
}

const TEXT_BLOCKS: ReadonlySet<string> = new Set(["paragraph", "heading"]);

/** The blocks with their dollar formulas read, inside quotations and list items too. */
export function readDollarFormulas(blocks: readonly JSONContent[]): JSONContent[] {
  const out: JSONContent[] = [];
  for (let i = 0; i < blocks.length; i += 1) {
    const block = blocks[i] as JSONContent;
    if (block.type === "codeBlock") {
      out.push(block);
      continue;
    }
    // "$$" alone on a line opens a formula that a later "$$" line closes.
    if (allText([block]).trim() === "$$") {
      const close = blocks.findIndex((b, j) => j > i && allText([b]).trim() === "$$");
      const latex = blocks
        .slice(i + 1, close)
        .map((b) => allText([b]))
        .join("\n")
        .trim();
      if (close > i && latex !== "") {
        out.push({ type: "math", attrs: { latex } });
        i = close;
        continue;
      }
    }
    if (typeof block.type === "string" && TEXT_BLOCKS.has(block.type)) out.push(...readLine(block));
    else if (Array.isArray(block.content) && block.content.some((child) => !isInline(child)))
      out.push({ ...block, content: readDollarFormulas(block.content) });
    else out.push(block);
  }
  return out;
}

function isInline(node: JSONContent): boolean {
  return node.type === "text" || node.type === "mathInline" || node.type === "hardBreak";
}

/** Pasted plain text as lines, one paragraph each, with its dollar formulas read. */
export function pastedPaperLines(text: string): JSONContent[] {
  const lines = text.replace(/\n$/, "").split("\n");
  return readDollarFormulas(
    lines.map((line) =>
      line === "" ? { type: "paragraph" } : { type: "paragraph", content: [{ type: "text", text: line }] },
    ),
  );
}
