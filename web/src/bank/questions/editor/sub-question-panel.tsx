// One part of a composite question: its type, its stem, options, answer and explanation.
import { BookOpen, CheckCircle2, FileText, ListChecks, Trash2 } from "lucide-react";
import { useId } from "react";
import { LazyRichInput } from "@/components/rich-input/lazy";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { QUESTION_TYPE_LABELS, QUESTION_TYPES, type QuestionType } from "@/lib/records";
import { changeSubQuestionType, isChoice, type SubQuestionState } from "./editor-state";
import { OptionsEditor } from "./options-editor";
import { Panel } from "./panel";

const PART_TYPES = QUESTION_TYPES.filter((type) => type !== "composite");

type SubQuestionPanelProps = {
  index: number;
  sub: SubQuestionState;
  /** Takes an update of the latest state of the part. */
  onChange: (update: (sub: SubQuestionState) => SubQuestionState) => void;
  onDelete: () => void;
  onBusyChange: (id: string, busy: boolean) => void;
};

export function SubQuestionPanel({ index, sub, onChange, onDelete, onBusyChange }: SubQuestionPanelProps) {
  const typeId = useId();
  const name = `子题 ${index + 1}`;
  const ids = `sub-${index}`;
  return (
    <section aria-label={name} className="flex flex-col gap-3 rounded-lg border border-border bg-card p-3">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold">{name}</h3>
        <div className="flex items-center gap-2">
          <label htmlFor={typeId} className="sr-only">
            {`${name} 题型`}
          </label>
          <Select
            id={typeId}
            value={sub.type}
            onValueChange={(type) => onChange((part) => changeSubQuestionType(part, type as QuestionType))}
            options={PART_TYPES.map((type) => ({ value: type, label: QUESTION_TYPE_LABELS[type] }))}
          />
          <Button
            type="button"
            variant="ghost"
            size="icon"
            aria-label={`删除${name}`}
            title="删除子题"
            onClick={onDelete}
          >
            <Trash2 aria-hidden />
          </Button>
        </div>
      </div>
      <Panel icon={FileText} label="子题干" tone="blue">
        <LazyRichInput
          id={`${ids}-title`}
          value={sub.title}
          onChange={(title) => onChange((part) => ({ ...part, title }))}
          onBusyChange={onBusyChange}
          aria-label={`${name} 子题干`}
        />
      </Panel>
      {isChoice(sub.type) && (
        <Panel icon={ListChecks} label="选项设置" tone="violet">
          <OptionsEditor
            idPrefix={`${ids}-option`}
            options={sub.options ?? []}
            multiple={sub.type === "multiple_choice"}
            onChange={(update) => onChange((part) => ({ ...part, options: update(part.options ?? []) }))}
            onBusyChange={onBusyChange}
          />
        </Panel>
      )}
      <Panel icon={CheckCircle2} label="参考答案" tone="green">
        <LazyRichInput
          id={`${ids}-answer`}
          value={sub.answer}
          onChange={(answer) => onChange((part) => ({ ...part, answer }))}
          onBusyChange={onBusyChange}
          aria-label={`${name} 参考答案`}
        />
      </Panel>
      <Panel icon={BookOpen} label="解析说明" tone="amber" foldable={{ defaultOpen: false }}>
        <LazyRichInput
          id={`${ids}-analysis`}
          value={sub.analysis}
          onChange={(analysis) => onChange((part) => ({ ...part, analysis }))}
          onBusyChange={onBusyChange}
          aria-label={`${name} 解析说明`}
        />
      </Panel>
    </section>
  );
}
