// Code highlighting for the assistant's Markdown. Only these languages are registered, from the
// core build, so the chunk carries ten grammars instead of all of them.
import hljs from "highlight.js/lib/core";
import bash from "highlight.js/lib/languages/bash";
import css from "highlight.js/lib/languages/css";
import javascript from "highlight.js/lib/languages/javascript";
import json from "highlight.js/lib/languages/json";
import markdown from "highlight.js/lib/languages/markdown";
import python from "highlight.js/lib/languages/python";
import sql from "highlight.js/lib/languages/sql";
import typescript from "highlight.js/lib/languages/typescript";
import xml from "highlight.js/lib/languages/xml";
import yaml from "highlight.js/lib/languages/yaml";

hljs.registerLanguage("bash", bash);
hljs.registerLanguage("css", css);
hljs.registerLanguage("javascript", javascript);
hljs.registerLanguage("json", json);
hljs.registerLanguage("markdown", markdown);
hljs.registerLanguage("python", python);
hljs.registerLanguage("sql", sql);
hljs.registerLanguage("typescript", typescript);
hljs.registerLanguage("xml", xml);
hljs.registerLanguage("yaml", yaml);

/**
 * The names a fence may use. The grammars bring a few more aliases of their own (`jsonc`, `mts`…);
 * those are left to detection so the accepted names stay this list.
 */
const KNOWN_NAMES: ReadonlySet<string> = new Set([
  ...["bash", "sh", "zsh", "css", "json", "sql"],
  ...["javascript", "js", "jsx", "mjs", "cjs", "typescript", "ts", "tsx"],
  ...["markdown", "md", "mkdown", "mkd", "python", "py", "gyp", "ipython", "yaml", "yml"],
  ...["xml", "html", "xhtml", "rss", "atom", "xjb", "xsd", "xsl", "plist", "wsf", "svg"],
]);

export type HighlightedCode = {
  /** Escaped HTML with the highlighter's spans. */
  html: string;
  /** The code element's class: "hljs", plus " language-<name>" when the fence's name was used. */
  className: string;
};

/** Highlights with the named language when it is known, otherwise by detection. */
export function highlightCode(code: string, language: string | undefined): HighlightedCode {
  const name = language?.trim() ?? "";
  if (KNOWN_NAMES.has(name)) {
    const result = hljs.highlight(code, { language: name, ignoreIllegals: true });
    return { html: result.value, className: `hljs language-${name}` };
  }
  return { html: hljs.highlightAuto(code).value, className: "hljs" };
}
