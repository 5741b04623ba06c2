import { typesetFormula } from "./formula-check";

/** A typeset formula; a source that fails shows "公式有误：…" (block) or a question mark (inline) in red. */
export function FormulaPreview({ latex, display }: { latex: string; display: boolean }) {
  const typeset = typesetFormula(latex, display);
  if (typeset.error !== null) {
    return display ? (
      <div className="my-1 text-sm break-words text-red-600" data-formula-error="">
        {typeset.error}
      </div>
    ) : (
      <span className="text-red-600" data-formula-error="" title={typeset.error}>
        ?
      </span>
    );
  }
  const Tag = display ? "div" : "span";
  // KaTeX escapes the source and, without `trust`, refuses \href, \url and HTML commands.
  return (
    <Tag
      className={display ? "my-2 overflow-x-auto" : undefined}
      // biome-ignore lint/security/noDangerouslySetInnerHtml: KaTeX output, see above
      dangerouslySetInnerHTML={{ __html: typeset.html }}
    />
  );
}
