// The rich-content document in which question stems, answers, explanations and option texts are stored,
// and its conversions to and from plain text. The document type and its one-line text come from the
// protocol package, which the AI runtime shares.
import type { JSONContent } from "@varnel/protocol";

export { contentToPlainText, type JSONContent, type JSONMark } from "@varnel/protocol";

/** Containers of blocks: their children are separate lines, joined with a space on one line. */
const BLOCK_CONTAINERS: ReadonlySet<string> = new Set([
  "doc",
  "listItem",
  "bulletList",
  "orderedList",
  "blockquote",
]);

/** What a picture reads as on one line. */
export const PICTURE_MARK = "[图片]";

function displayText(node: unknown): string {
  if (typeof node === "string") return node;
  if (!isRecord(node)) return "";
  const type = typeof node.type === "string" ? node.type : undefined;
  if (type === "math" || type === "mathInline") {
    const source = isRecord(node.attrs) ? node.attrs.latex : undefined;
    const latex = typeof source === "string" ? source.trim() : "";
    return latex === "" ? "" : ` $${latex}$ `;
  }
  if (type === "image") return ` ${PICTURE_MARK} `;
  if (type === "hardBreak") return " ";
  let text = typeof node.text === "string" ? node.text : "";
  if (Array.isArray(node.content)) {
    const separator = type !== undefined && BLOCK_CONTAINERS.has(type) ? " " : "";
    text += node.content.map(displayText).join(separator);
  }
  return text;
}

/**
 * One line of a document for the eye: list cells, the cart, previews. Unlike contentToPlainText
 * (which the search index and the assistant's tools read), a formula stays as its TeX between "$"
 * signs and a picture reads "[图片]", so the line has no holes. Text runs inside a paragraph join
 * without a space; blocks join with one.
 */
export function contentToDisplayLine(value: unknown): string {
  if (value === null || value === undefined || value === "") return "";
  const line = typeof value === "string" ? value : displayText(value);
  // A formula's padding is dropped next to full-width punctuation, which spaces itself.
  return line
    .replace(/\s+/g, " ")
    .replace(/ ([，。；：、？！）】」』])/g, "$1")
    .replace(/([（【「『]) /g, "$1")
    .trim();
}

/** The empty document: a new question's stem. */
export function emptyDocument(): JSONContent {
  return { type: "doc", content: [] };
}

/** The blank document: a new option's value. */
export function blankDocument(): JSONContent {
  return { type: "doc", content: [{ type: "paragraph" }] };
}

/** The one structural rule of the bank contract: an object that is neither null nor an array. */
export function isJSONContent(value: unknown): value is JSONContent {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Wraps loose content (text, a node, a list of nodes) into a `doc`; nothing gives null. */
export function toContentDocument(value: unknown): JSONContent | null {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value === "string") {
    return { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: value }] }] };
  }
  if (Array.isArray(value)) return { type: "doc", content: value as JSONContent[] };
  if (isRecord(value)) {
    if (value.type === "doc") return value as JSONContent;
    return { type: "doc", content: [value as JSONContent] };
  }
  return null;
}

/** One paragraph per non-blank line (LF or CR LF), each trimmed; no lines gives null. */
export function textToContentDocument(text: string): JSONContent | null {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
  if (lines.length === 0) return null;
  return {
    type: "doc",
    content: lines.map((line) => ({ type: "paragraph", content: [{ type: "text", text: line }] })),
  };
}
