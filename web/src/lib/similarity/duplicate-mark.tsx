// The mark on a question that the bank already holds: "疑似重复 92%" and the choice to skip it.
import { Copy } from "lucide-react";
import { useId } from "react";
import { Badge } from "@/components/ui/badge";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import { duplicateMarkText } from "./similarity-marks";

export function DuplicateMark({
  match,
  skipped,
  onSkippedChange,
  disabled,
}: {
  match: SimilarQuestion;
  /** Without a handler the mark is shown alone (the choice lives elsewhere). */
  skipped?: boolean;
  onSkippedChange?: (skipped: boolean) => void;
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <span className="inline-flex flex-wrap items-center gap-2 text-xs" data-testid="duplicate-mark">
      <Badge variant="yellow" title={`题库中的相似题目：${match.title}`}>
        <Copy aria-hidden className="size-3" />
        {duplicateMarkText(match.similarity)}
      </Badge>
      {onSkippedChange && (
        <span className="inline-flex items-center gap-1">
          <input
            id={id}
            type="checkbox"
            checked={skipped === true}
            disabled={disabled}
            onChange={(event) => onSkippedChange(event.target.checked)}
          />
          <label htmlFor={id}>跳过此题</label>
        </span>
      )}
    </span>
  );
}
