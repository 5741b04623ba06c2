// Structured mode: the stem, options (choice types), answer and explanation panels, and the parts of a
// composite question.
import { BookOpen, CheckCircle2, FileText, ListChecks, ListTree, Plus } from "lucide-react";
import { LazyRichInput } from "@/components/rich-input/lazy";
import { Button } from "@/components/ui/button";
import type { QuestionType } from "@/lib/records";
import { isChoice, newSubQuestion, type StructuredState, type SubQuestionState } from "./editor-state";
import { OptionsEditor } from "./options-editor";
import { Panel } from "./panel";
import { SubQuestionPanel } from "./sub-question-panel";

type StructuredBodyProps = {
  type: QuestionType;
  structured: StructuredState;
  onChange: (structured: StructuredState) => void;
  onBusyChange: (id: string, busy: boolean) => void;
};

export function StructuredBody({ type, structured, onChange, onBusyChange }: StructuredBodyProps) {
  const subs = structured.subQuestions;
  const setSubs = (subQuestions: SubQuestionState[]) => onChange({ ...structured, subQuestions });
  return (
    <div className="flex flex-col gap-3">
      <Panel icon={FileText} label="题干" tone="blue">
        <LazyRichInput
          id="structured-title"
          value={structured.title}
          onChange={(title) => onChange({ ...structured, title })}
          onBusyChange={onBusyChange}
          aria-label="题干"
        />
      </Panel>
      {isChoice(type) && (
        <Panel icon={ListChecks} label="选项" tone="violet">
          <OptionsEditor
            idPrefix="structured-option"
            options={structured.options}
            multiple={type === "multiple_choice"}
            onChange={(options) => onChange({ ...structured, options })}
            onBusyChange={onBusyChange}
          />
        </Panel>
      )}
      <Panel icon={CheckCircle2} label="答案" tone="green">
        <LazyRichInput
          id="structured-answer"
          value={structured.answer}
          onChange={(answer) => onChange({ ...structured, answer })}
          onBusyChange={onBusyChange}
          aria-label="答案"
        />
      </Panel>
      <Panel icon={BookOpen} label="解析" tone="amber" foldable={{ defaultOpen: true }}>
        <LazyRichInput
          id="structured-analysis"
          value={structured.analysis}
          onChange={(analysis) => onChange({ ...structured, analysis })}
          onBusyChange={onBusyChange}
          aria-label="解析"
        />
      </Panel>
      {type === "composite" && (
        <Panel
          icon={ListTree}
          label={`子题列表 (${subs.length})`}
          tone="slate"
          actions={
            <Button
              type="button"
              variant="outline"
              size="sm"
              onClick={() => setSubs([...subs, newSubQuestion()])}
            >
              <Plus aria-hidden />
              添加子题
            </Button>
          }
        >
          {subs.length === 0 ? (
            <p className="text-sm text-muted-foreground">暂无子题，点击上方“添加子题”开始录入。</p>
          ) : (
            subs.map((sub, index) => (
              <SubQuestionPanel
                // Parts are numbered by position; deleting one renumbers the rest.
                // biome-ignore lint/suspicious/noArrayIndexKey: see above
                key={index}
                index={index}
                sub={sub}
                onChange={(next) => setSubs(subs.map((entry, at) => (at === index ? next : entry)))}
                onDelete={() => setSubs(subs.filter((_, at) => at !== index))}
                onBusyChange={onBusyChange}
              />
            ))
          )}
        </Panel>
      )}
    </div>
  );
}
