// The rich-content document in which question stems, answers, explanations and option texts are stored,
// and its conversions to and from plain text. The document type and its one-line text come from the
// protocol package, which the AI runtime shares.
import type { JSONContent } from "@varnel/protocol";

export { contentToPlainText, type JSONContent, type JSONMark } from "@varnel/protocol";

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
