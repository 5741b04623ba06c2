// The rich-content document in which question stems, answers, explanations and option texts are
// stored, and the one routine that turns it into a line of plain text.

export type JSONMark = { type: string; attrs?: Record<string, unknown> };

export type JSONContent = {
  type?: string;
  attrs?: Record<string, unknown>;
  content?: JSONContent[];
  text?: string;
  marks?: JSONMark[];
  [key: string]: unknown;
};

/** Containers whose children are separate words: their parts are joined with a space. */
const SPACED_CONTAINERS: ReadonlySet<string> = new Set([
  "doc",
  "paragraph",
  "heading",
  "listItem",
  "bulletList",
  "orderedList",
  "blockquote",
  "codeBlock",
]);

/** Formulas and pictures have no words of their own, whatever they carry. */
const WORDLESS_NODES: ReadonlySet<string> = new Set(["math", "mathInline", "image"]);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function collapse(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

function nodeToPlainText(node: unknown): string {
  if (typeof node === "string") return node;
  if (!isRecord(node)) return "";
  const type = typeof node.type === "string" ? node.type : undefined;
  if (type !== undefined && WORDLESS_NODES.has(type)) return "";
  // A line break separates the words around it, even where the parts are joined without spaces.
  if (type === "hardBreak") return " ";
  let text = typeof node.text === "string" ? node.text : "";
  if (Array.isArray(node.content) && node.content.length > 0) {
    const separator = type !== undefined && SPACED_CONTAINERS.has(type) ? " " : "";
    text += node.content.map(nodeToPlainText).join(separator);
  }
  return collapse(text);
}

/**
 * One line of text for list cells, previews, the Word export and the assistant's bank tools: text runs
 * of spaced containers joined by one space, white space collapsed, formulas and images left out.
 * A string is returned unchanged; nothing gives the empty string.
 */
export function contentToPlainText(value: unknown): string {
  if (value === null || value === undefined || value === "") return "";
  if (typeof value === "string") return value;
  return nodeToPlainText(value);
}
