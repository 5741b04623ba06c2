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
  /** Takes an update of the latest fields, so changes arriving together all apply. */
  onChange: (update: (structured: StructuredState) => StructuredState) => void;
  onBusyChange: (id: string, busy: boolean) => void;
};

export function StructuredBody({ type, structured, onChange, onBusyChange }: StructuredBodyProps) {
  const subs = structured.subQuestions;
  const updateSubs = (update: (subs: SubQuestionState[]) => SubQuestionState[]) =>
    onChange((fields) => ({ ...fields, subQuestions: update(fields.subQuestions) }));
  return (
    <div className="flex flex-col gap-3">
      <Panel icon={FileText} label="题干" tone="blue">
        <LazyRichInput
          id="structured-title"
          value={structured.title}
          onChange={(title) => onChange((fields) => ({ ...fields, title }))}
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
            onChange={(update) => onChange((fields) => ({ ...fields, options: update(fields.options) }))}
            onBusyChange={onBusyChange}
          />
        </Panel>
      )}
      <Panel icon={CheckCircle2} label="答案" tone="green">
        <LazyRichInput
          id="structured-answer"
          value={structured.answer}
          onChange={(answer) => onChange((fields) => ({ ...fields, answer }))}
          onBusyChange={onBusyChange}
          aria-label="答案"
        />
      </Panel>
      <Panel icon={BookOpen} label="解析" tone="amber" foldable={{ defaultOpen: true }}>
        <LazyRichInput
          id="structured-analysis"
          value={structured.analysis}
          onChange={(analysis) => onChange((fields) => ({ ...fields, analysis }))}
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
              onClick={() => updateSubs((list) => [...list, newSubQuestion()])}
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
                onChange={(update) =>
                  updateSubs((list) => list.map((entry, at) => (at === index ? update(entry) : entry)))
                }
                onDelete={() => updateSubs((list) => list.filter((_, at) => at !== index))}
                onBusyChange={onBusyChange}
              />
            ))
          )}
        </Panel>
      )}
    </div>
  );
}
