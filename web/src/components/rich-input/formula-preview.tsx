import katex from "katex";
import { Formula } from "@/components/rich-text/formula";

/** Why a TeX source cannot be typeset, or null when it can. */
export function formulaError(latex: string, display: boolean): string | null {
  try {
    katex.renderToString(latex, { displayMode: display, throwOnError: true });
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

/** A typeset formula; a source that fails shows its error (block) or a question mark (inline) in red. */
export function FormulaPreview({ latex, display }: { latex: string; display: boolean }) {
  const error = formulaError(latex, display);
  if (error !== null) {
    return display ? (
      <div className="my-1 text-sm break-words text-red-600" data-formula-error="">
        {error}
      </div>
    ) : (
      <span className="text-red-600" data-formula-error="" title={error}>
        ?
      </span>
    );
  }
  return <Formula latex={latex} display={display} />;
}
