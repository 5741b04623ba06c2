import { Formula } from "@/components/rich-text/formula";
import { checkFormula } from "./formula-check";

/** A typeset formula; a source that fails shows "公式有误：…" (block) or a question mark (inline) in red. */
export function FormulaPreview({ latex, display }: { latex: string; display: boolean }) {
  const error = checkFormula(latex, display);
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
