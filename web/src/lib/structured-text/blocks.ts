// Block-level helpers over content documents: which blocks count as empty, where a block's first
// text is, and the two edits structured text needs (strip a marker, add a prefix). All of them leave
// their input untouched and answer copies.
import type { JSONContent } from "@/lib/records";

/** Nodes that carry content without text: a block holding one of them is never empty. */
const CONTENT_WITHOUT_TEXT: ReadonlySet<string> = new Set([
  "image",
  "horizontalRule",
  "math",
  "mathInline",
  "audio",
  "video",
]);

function holdsContentWithoutText(node: JSONContent): boolean {
  if (typeof node.type === "string" && CONTENT_WITHOUT_TEXT.has(node.type)) return true;
  return Array.isArray(node.content) && node.content.some(holdsContentWithoutText);
}

function holdsNonBlankText(node: JSONContent): boolean {
  if (typeof node.text === "string" && node.text.trim() !== "") return true;
  return Array.isArray(node.content) && node.content.some(holdsNonBlankText);
}

/** A block is empty when all its text is white space and it holds no image, rule, formula or media. */
export function isEmptyBlock(block: JSONContent): boolean {
  return !holdsContentWithoutText(block) && !holdsNonBlankText(block);
}

/** Whether the node or anything inside it is of the given type. */
export function containsNodeType(node: JSONContent, type: string): boolean {
  if (node.type === type) return true;
  return Array.isArray(node.content) && node.content.some((child) => containsNodeType(child, type));
}

/** The path of first children down to the node that holds the first text, or null. */
function firstTextPath(block: JSONContent): number[] | null {
  const path: number[] = [];
  let node: JSONContent = block;
  for (;;) {
    if (node.type === "text" || (node.type === undefined && typeof node.text === "string")) {
      return typeof node.text === "string" ? path : null;
    }
    const first = Array.isArray(node.content) ? node.content[0] : undefined;
    if (first === undefined) return null;
    path.push(0);
    node = first;
  }
}

/**
 * The text of the first text node reached by always descending into the first child ("" when that
 * walk ends elsewhere, for example at an image).
 */
export function firstText(block: JSONContent): string {
  const path = firstTextPath(block);
  if (path === null) return "";
  let node: JSONContent = block;
  for (const index of path) node = node.content?.[index] ?? node;
  return node.text ?? "";
}

/** All the text of the nodes, in document order, without separators. */
export function allText(nodes: readonly JSONContent[]): string {
  let text = "";
  for (const node of nodes) {
    if (typeof node.text === "string") text += node.text;
    if (Array.isArray(node.content)) text += allText(node.content);
  }
  return text;
}

/**
 * A copy of the block with the marker removed from its first text, and the white space after the
 * marker too. A first text left empty is removed, since a document holds no empty text nodes.
 */
export function stripMarker(block: JSONContent, marker: RegExp): JSONContent {
  const path = firstTextPath(block);
  if (path === null) return structuredClone(block);
  const copy = structuredClone(block);
  let parent: JSONContent | null = null;
  let node: JSONContent = copy;
  for (const index of path) {
    parent = node;
    node = node.content?.[index] ?? node;
  }
  const text = node.text ?? "";
  const match = marker.exec(text);
  if (match === null) return copy;
  const rest = text.slice(match[0].length).trimStart();
  if (rest !== "") node.text = rest;
  else if (parent !== null) parent.content = parent.content?.slice(1);
  return copy;
}

const PREFIXABLE: ReadonlySet<string> = new Set(["paragraph", "heading"]);

function textNode(text: string): JSONContent {
  return { type: "text", text };
}

/**
 * Copies of the blocks with the prefix put in front: at the start of a leading paragraph's or
 * heading's plain first text, as a new text node before its other first child, or in a paragraph of
 * its own before any other block. No blocks give one paragraph holding only the prefix.
 */
export function prefixBlocks(blocks: readonly JSONContent[], prefix: string): JSONContent[] {
  const [first, ...rest] = blocks;
  if (first === undefined) return [{ type: "paragraph", content: [textNode(prefix)] }];
  const copies = rest.map((block) => structuredClone(block));
  if (typeof first.type !== "string" || !PREFIXABLE.has(first.type)) {
    return [{ type: "paragraph", content: [textNode(prefix)] }, structuredClone(first), ...copies];
  }
  const head = structuredClone(first);
  const children = Array.isArray(head.content) ? head.content : [];
  const lead = children[0];
  const plainText =
    lead !== undefined &&
    lead.type === "text" &&
    typeof lead.text === "string" &&
    (lead.marks === undefined || lead.marks.length === 0);
  if (plainText) head.content = [{ ...lead, text: prefix + lead.text }, ...children.slice(1)];
  else head.content = [textNode(prefix), ...children];
  return [head, ...copies];
}

/**
 * The blocks of loose content: a text becomes one paragraph, a `doc` gives its children, a list of
 * nodes is used unchanged and a single node is a list of one. Nothing gives none.
 */
export function blocksOf(
  value: JSONContent | readonly JSONContent[] | string | null | undefined,
): JSONContent[] {
  if (value === null || value === undefined) return [];
  if (typeof value === "string") {
    return value === "" ? [] : [{ type: "paragraph", content: [textNode(value)] }];
  }
  if (Array.isArray(value)) return [...value];
  const node = value as JSONContent;
  if (node.type === "doc") return Array.isArray(node.content) ? [...node.content] : [];
  return [node];
}

/** The non-empty blocks of loose content. */
export function nonEmptyBlocksOf(
  value: JSONContent | readonly JSONContent[] | string | null | undefined,
): JSONContent[] {
  return blocksOf(value).filter((block) => !isEmptyBlock(block));
}

/** A document of the blocks, or null when there are none. */
export function documentOf(blocks: readonly JSONContent[]): JSONContent | null {
  return blocks.length === 0 ? null : { type: "doc", content: [...blocks] };
}
