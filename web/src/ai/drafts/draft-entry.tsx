// One draft in the review: its selection, type, marks, the question as it will be saved, its issues
// and where in the material it came from.
import type { DraftQuestion, SkillDraft } from "@varnel/protocol";
import { cn } from "@/components/ui/cn";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import { questionTypeLabel } from "@/lib/records";
import { DuplicateMark } from "@/lib/similarity/duplicate-mark";
import type { SaveMark } from "./draft-record";
import { hasErrorIssue } from "./draft-record";

export type DraftEntryProps = {
  draft: SkillDraft;
  question: DraftQuestion;
  selected: boolean;
  mark: SaveMark | undefined;
  /** The bank's closest match, when the bank already seems to hold the draft. */
  duplicate?: SimilarQuestion | null;
  disabled: boolean;
  onToggle: () => void;
  onEdit: () => void;
};

function sourceLine({ source }: SkillDraft): string {
  if (!source) return "";
  const [first, last] = source.paragraphs;
  const page = typeof source.page === "number" ? ` · 第 ${source.page} 页` : "";
  return `来源：${source.documentName} · 第 ${first + 1}–${last + 1} 段${page}`;
}

function QuestionBody({ question }: { question: DraftQuestion }) {
  const options = Array.isArray(question.options) ? question.options : [];
  return (
    <>
      <p className="whitespace-pre-wrap">{question.title.trim() === "" ? "（题干为空）" : question.title}</p>
      {options.length > 0 ? (
        <ul className="text-xs">
          {options.map((option, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: labels may repeat in a draft
            <li key={index}>
              {option.label}. {option.text}
              {option.isAnswer ? " ✓" : ""}
            </li>
          ))}
        </ul>
      ) : (
        question.answer && <p className="text-xs">答案：{question.answer}</p>
      )}
      {question.analysis && <p className="text-xs text-muted-foreground">解析：{question.analysis}</p>}
      {Array.isArray(question.subQuestions) && question.subQuestions.length > 0 && (
        <ol className="list-decimal pl-5 text-xs">
          {question.subQuestions.map((sub, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: sub-questions have no id
            <li key={index}>{sub.title}</li>
          ))}
        </ol>
      )}
    </>
  );
}

export function DraftEntry({
  draft,
  question,
  selected,
  mark,
  duplicate,
  disabled,
  onToggle,
  onEdit,
}: DraftEntryProps) {
  const issues = Array.isArray(draft.issues) ? draft.issues : [];
  return (
    <li className={cn("flex gap-2 rounded border border-border p-2", !selected && "opacity-60")}>
      <input
        type="checkbox"
        aria-label="选择该题"
        checked={selected}
        disabled={disabled}
        onChange={onToggle}
        className="mt-1"
      />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2 text-xs">
          <span className="rounded bg-muted px-1.5 py-0.5">{questionTypeLabel(question.type)}</span>
          <span className="text-muted-foreground">{draft.id}</span>
          {hasErrorIssue(draft) && <span className="text-amber-800 dark:text-amber-300">需修正</span>}
          {duplicate && <DuplicateMark match={duplicate} />}
          {mark?.status === "saved" && <span className="text-green-800 dark:text-green-300">已保存</span>}
          {mark?.status === "failed" && (
            <span className="text-red-700 dark:text-red-400" title={mark.message}>
              保存失败
            </span>
          )}
        </div>
        <QuestionBody question={question} />
        {issues.map((issue, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: issues only come as a list
          <p key={index} className="text-xs">
            {issue.severity === "error" ? "错误" : "提示"}：{issue.message}
          </p>
        ))}
        {mark?.status === "failed" && mark.message && (
          <p className="text-xs text-red-700 dark:text-red-400">{mark.message}</p>
        )}
        <p className="text-xs text-muted-foreground">{sourceLine(draft)}</p>
        <button
          type="button"
          onClick={onEdit}
          disabled={disabled}
          className="self-start rounded border border-border px-2 py-0.5 text-xs hover:bg-muted"
        >
          编辑
        </button>
      </div>
    </li>
  );
}
