// The option rows of a choice question: the answer button with the label, the option's text, delete.
import { Plus, Trash2 } from "lucide-react";
import { LazyRichInput } from "@/components/rich-input/lazy";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import type { JSONContent } from "@/lib/records";
import { addOption, deleteOption, type OptionRow, pressAnswer, setOptionValue } from "./option-rows";

type OptionsEditorProps = {
  /** Prefix of the rich inputs' ids, unique on the page. */
  idPrefix: string;
  options: readonly OptionRow[];
  multiple: boolean;
  /** Takes an update of the latest rows, so changes arriving together all apply. */
  onChange: (update: (options: readonly OptionRow[]) => OptionRow[]) => void;
  onBusyChange: (id: string, busy: boolean) => void;
};

export function OptionsEditor({ idPrefix, options, multiple, onChange, onBusyChange }: OptionsEditorProps) {
  return (
    <div className="flex flex-col gap-2">
      {options.map((option, index) => (
        // Rows are positions: deleting relabels the rest, so the index is the row's identity.
        // biome-ignore lint/suspicious/noArrayIndexKey: see above
        <div key={index} className="flex items-start gap-2">
          <button
            type="button"
            title={option.isAnswer ? "取消标记答案" : "标记为正确答案"}
            aria-label={`${option.isAnswer ? "取消标记答案" : "标记为正确答案"} ${option.label}`}
            aria-pressed={option.isAnswer}
            onClick={() => onChange((rows) => pressAnswer(rows, index, multiple))}
            className={cn(
              "mt-1 flex size-8 shrink-0 items-center justify-center rounded-full border text-sm font-semibold",
              "focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
              option.isAnswer
                ? "border-emerald-700 bg-emerald-700 text-white"
                : "border-border bg-background hover:bg-muted",
            )}
          >
            {option.label}
          </button>
          <div className="min-w-0 flex-1">
            <LazyRichInput
              id={`${idPrefix}-${index}`}
              value={option.value}
              onChange={(value: JSONContent) => onChange((rows) => setOptionValue(rows, index, value))}
              onBusyChange={onBusyChange}
              aria-label={`选项 ${option.label}`}
              minimal
            />
          </div>
          <Button
            type="button"
            variant="ghost"
            size="icon"
            title="删除此选项"
            aria-label={`删除此选项 ${option.label}`}
            onClick={() => onChange((rows) => deleteOption(rows, index))}
          >
            <Trash2 aria-hidden />
          </Button>
        </div>
      ))}
      <Button
        type="button"
        variant="outline"
        size="sm"
        className="self-start"
        onClick={() => onChange(addOption)}
      >
        <Plus aria-hidden />
        添加选项
      </Button>
    </div>
  );
}
