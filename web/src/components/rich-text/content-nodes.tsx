// Turns a stored document tree into React elements, node by node, on the editor's node and mark
// names. Read-only by construction: plain elements, no editor. Unknown nodes keep their children
// and text, so a document written by a newer editor still shows its words.

import { Fragment, type ReactNode } from "react";
import type { JSONContent, JSONMark } from "@/lib/records/content";
import { Formula } from "./formula";
import { safeLinkHref } from "./link-href";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function attr(node: JSONContent, name: string): unknown {
  return isRecord(node.attrs) ? node.attrs[name] : undefined;
}

function stringAttr(node: JSONContent, name: string): string | undefined {
  const value = attr(node, name);
  return typeof value === "string" ? value : undefined;
}

/**
 * The image's width as CSS: a number is pixels, "100%" fills the column, and a missing value is the
 * picture's natural width ("auto"; the column still caps it), so a small figure is not stretched.
 */
export function imageWidth(width: unknown): string {
  if (typeof width === "number" && Number.isFinite(width) && width > 0) return `${width}px`;
  if (typeof width === "string") {
    const trimmed = width.trim();
    if (/^\d+(\.\d+)?$/.test(trimmed)) return `${trimmed}px`;
    if (/^\d+(\.\d+)?(px|%)$/.test(trimmed)) return trimmed;
  }
  return "auto";
}

function applyMark(mark: JSONMark, child: ReactNode): ReactNode {
  switch (mark.type) {
    case "bold":
      return <strong>{child}</strong>;
    case "italic":
      return <em>{child}</em>;
    case "strike":
      return <s>{child}</s>;
    case "underline":
      return <u>{child}</u>;
    case "code":
      return <code className="rounded bg-muted px-1 font-mono text-[0.9em]">{child}</code>;
    case "link": {
      const href = safeLinkHref(mark.attrs?.href);
      if (href === null) return child;
      const title = typeof mark.attrs?.title === "string" ? mark.attrs.title : undefined;
      return (
        <a
          href={href}
          title={title}
          target="_blank"
          rel="noopener noreferrer"
          className="text-primary underline"
        >
          {child}
        </a>
      );
    }
    default:
      return child;
  }
}

function renderText(node: JSONContent, key: number): ReactNode {
  const text = typeof node.text === "string" ? node.text : "";
  const marks = Array.isArray(node.marks) ? node.marks.filter(isRecord) : [];
  // The first mark is the outermost, as the editor stores them.
  const marked = marks.reduceRight<ReactNode>((child, mark) => applyMark(mark as JSONMark, child), text);
  return <Fragment key={key}>{marked}</Fragment>;
}

function renderChildren(node: JSONContent): ReactNode[] {
  if (!Array.isArray(node.content)) return [];
  return node.content.map((child, index) => renderContentNode(child, index));
}

const HEADING_CLASSES = [
  "text-xl font-semibold",
  "text-lg font-semibold",
  "text-base font-semibold",
  "text-sm font-semibold",
  "text-sm font-semibold",
  "text-sm font-medium",
] as const;

function renderHeading(node: JSONContent, key: number): ReactNode {
  const raw = attr(node, "level");
  const level = typeof raw === "number" && raw >= 1 && raw <= 6 ? Math.trunc(raw) : 1;
  const Tag = `h${level}` as "h1" | "h2" | "h3" | "h4" | "h5" | "h6";
  return (
    <Tag key={key} className={HEADING_CLASSES[level - 1]}>
      {renderChildren(node)}
    </Tag>
  );
}

function renderImage(node: JSONContent, key: number): ReactNode {
  const src = stringAttr(node, "src");
  if (src === undefined || src === "") return null;
  return (
    <img
      key={key}
      src={src}
      alt={stringAttr(node, "alt") ?? ""}
      title={stringAttr(node, "title")}
      draggable={false}
      className="my-2 block h-auto max-w-full rounded-md"
      style={{ width: imageWidth(attr(node, "width")) }}
    />
  );
}

/** One node of a document as React elements; anything that is not a node renders nothing. */
export function renderContentNode(node: unknown, key: number): ReactNode {
  if (!isRecord(node)) return null;
  const content = node as JSONContent;
  switch (content.type) {
    case "doc":
      return <Fragment key={key}>{renderChildren(content)}</Fragment>;
    case "text":
      return renderText(content, key);
    case "paragraph":
      return (
        <p key={key} className="my-1 min-h-[1lh]">
          {renderChildren(content)}
        </p>
      );
    case "heading":
      return renderHeading(content, key);
    case "bulletList":
      return (
        <ul key={key} className="my-1 list-outside list-disc pl-5">
          {renderChildren(content)}
        </ul>
      );
    case "orderedList": {
      const start = attr(content, "start");
      return (
        <ol
          key={key}
          start={typeof start === "number" ? start : undefined}
          className="my-1 list-outside list-decimal pl-5"
        >
          {renderChildren(content)}
        </ol>
      );
    }
    case "listItem":
      return <li key={key}>{renderChildren(content)}</li>;
    case "blockquote":
      return (
        <blockquote key={key} className="my-1 border-l-2 pl-3 text-muted-foreground">
          {renderChildren(content)}
        </blockquote>
      );
    case "codeBlock": {
      const language = stringAttr(content, "language");
      return (
        <pre key={key} className="my-1 overflow-x-auto rounded-md bg-muted p-2 font-mono text-xs">
          <code className={language ? `language-${language}` : undefined}>{renderChildren(content)}</code>
        </pre>
      );
    }
    case "horizontalRule":
      return <hr key={key} className="my-2" />;
    case "hardBreak":
      return <br key={key} />;
    case "image":
      return renderImage(content, key);
    case "math":
      return <Formula key={key} latex={stringAttr(content, "latex") ?? ""} display />;
    case "mathInline":
      return <Formula key={key} latex={stringAttr(content, "latex") ?? ""} display={false} />;
    default: {
      const children = renderChildren(content);
      const text = typeof content.text === "string" ? content.text : "";
      if (children.length === 0 && text === "") return null;
      return (
        <Fragment key={key}>
          {text}
          {children}
        </Fragment>
      );
    }
  }
}
