import { type ComponentProps, memo } from "react";
import Markdown, { type ExtraProps } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";
import { cn } from "@/components/ui/cn";
import { highlightCode } from "./code-highlight";
import { splitMarkdownBlocks } from "./markdown-blocks";

// The syntax tree's types, as react-markdown hands them to components.
type Element = NonNullable<ExtraProps["node"]>;
type ElementContent = Element["children"][number];

function textOf(nodes: ElementContent[]): string {
  return nodes
    .map((node) => (node.type === "text" ? node.value : "children" in node ? textOf(node.children) : ""))
    .join("");
}

/** The fence's language from the code element's `language-…` class. */
function fenceLanguage(code: Element): string | undefined {
  const classes = code.properties.className;
  if (!Array.isArray(classes)) return undefined;
  for (const value of classes) {
    if (typeof value === "string" && value.startsWith("language-")) return value.slice("language-".length);
  }
  return undefined;
}

/** A code block: the `pre` with its `code` child replaced by the highlighted code. */
function CodeBlock({ node, children, ...rest }: ComponentProps<"pre"> & ExtraProps) {
  const code = node?.children.find(
    (child): child is Element => child.type === "element" && child.tagName === "code",
  );
  if (code === undefined) return <pre {...rest}>{children}</pre>;
  // The parser keeps the block's final line break; the highlighter's output should not end blank.
  const source = textOf(code.children).replace(/\n$/, "");
  const { html, className } = highlightCode(source, fenceLanguage(code));
  return (
    <pre>
      {/* biome-ignore lint/security/noDangerouslySetInnerHtml: the highlighter escapes the code */}
      <code className={className} dangerouslySetInnerHTML={{ __html: html }} />
    </pre>
  );
}

const REMARK_PLUGINS = [remarkGfm, remarkBreaks];
const COMPONENTS = { pre: CodeBlock };

export type MarkdownViewProps = {
  text: string;
  className?: string;
  /** A reply still arriving: only its last block is parsed again when the text grows. */
  streaming?: boolean;
};

const MarkdownBlock = memo(function MarkdownBlock({ text }: { text: string }) {
  return (
    <Markdown remarkPlugins={REMARK_PLUGINS} components={COMPONENTS}>
      {text}
    </Markdown>
  );
});

/**
 * The assistant's Markdown as HTML: GitHub Flavored Markdown, single line breaks kept, raw HTML shown
 * as its characters (react-markdown turns it into text without an HTML plugin), code highlighted.
 * Memoised on the text, so a reply is parsed once per change; while it streams, the settled blocks
 * are not parsed again, and the finished reply is parsed whole once.
 */
export const MarkdownView = memo(function MarkdownView({ text, className, streaming }: MarkdownViewProps) {
  return (
    <div className={cn("prose-chat", className)}>
      {streaming ? (
        splitMarkdownBlocks(text).map((block, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: blocks only grow at the end, so an index names one block
          <MarkdownBlock key={index} text={block} />
        ))
      ) : (
        <MarkdownBlock text={text} />
      )}
    </div>
  );
});

export default MarkdownView;
