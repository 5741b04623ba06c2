import katex from "katex";

function typeset(latex: string, displayMode: boolean): string | null {
  try {
    // With throwOnError off, KaTeX shows a source it cannot parse in its error colour with the
    // message as the title; the catch covers the failures that still throw.
    return katex.renderToString(latex, { displayMode, throwOnError: false, output: "htmlAndMathml" });
  } catch {
    return null;
  }
}

/** A formula typeset from its TeX source; a source that fails shows itself in red, never throws. */
export function Formula({ latex, display }: { latex: string; display: boolean }) {
  const html = typeset(latex, display);
  const Tag = display ? "div" : "span";
  const className = display ? "my-2 overflow-x-auto" : undefined;
  if (html === null) {
    return (
      <Tag className={className} data-formula-error="">
        <span className="text-destructive">{latex}</span>
      </Tag>
    );
  }
  // KaTeX escapes the source and, without `trust`, refuses \href, \url and HTML commands.
  // biome-ignore lint/security/noDangerouslySetInnerHtml: KaTeX output, see above
  return <Tag className={className} dangerouslySetInnerHTML={{ __html: html }} />;
}
