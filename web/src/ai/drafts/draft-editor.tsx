// The dialog that corrects a draft before it is saved. It starts from the draft's current question each
// time it opens and hands back the edited question; the conversion to rich text happens on saving.
import type { DraftQuestion } from "@varnel/protocol";
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Select } from "@/components/ui/select";
import { isChoiceType, QUESTION_TYPE_CHOICES } from "@/lib/records";
import { addOption, changeOption, markAnswer, removeOption, textOrNull } from "./draft-edit";

export type DraftEditorProps = {
  question: DraftQuestion;
  onCancel: () => void;
  onSave: (question: DraftQuestion) => void;
};

const field = "w-full rounded border border-border bg-background px-2 py-1 text-sm";

export function DraftEditor({ question: start, onCancel, onSave }: DraftEditorProps) {
  const [question, setQuestion] = useState<DraftQuestion>(start);
  const options = question.options ?? [];
  const ids = useId();
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="max-h-[85vh] overflow-y-auto">
        <DialogTitle>编辑候选题</DialogTitle>
        <DialogDescription>修改只保存在本地草稿中；保存到题库时才会转换为富文本。</DialogDescription>
        <div className="flex flex-col gap-3 text-sm">
          <div className="flex flex-col gap-1">
            <label htmlFor={`${ids}-type`}>题型</label>
            <Select
              id={`${ids}-type`}
              className="w-full"
              value={question.type}
              onValueChange={(type) => setQuestion({ ...question, type })}
              options={QUESTION_TYPE_CHOICES}
            />
          </div>
          <label className="flex flex-col gap-1">
            题干
            <textarea
              rows={4}
              className={field}
              value={question.title}
              onChange={(event) => setQuestion({ ...question, title: event.target.value })}
            />
          </label>
          {isChoiceType(question.type) && (
            <fieldset className="flex flex-col gap-1.5">
              <legend>选项</legend>
              {options.map((option, index) => {
                const number = index + 1;
                return (
                  // biome-ignore lint/suspicious/noArrayIndexKey: options are edited in place by position
                  <div key={index} className="flex items-center gap-1.5">
                    <input
                      aria-label={`选项 ${number} 字母`}
                      className={`${field} w-12`}
                      value={option.label}
                      onChange={(event) =>
                        setQuestion(changeOption(question, index, { label: event.target.value }))
                      }
                    />
                    <input
                      aria-label={`选项 ${number} 内容`}
                      className={field}
                      value={option.text}
                      onChange={(event) =>
                        setQuestion(changeOption(question, index, { text: event.target.value }))
                      }
                    />
                    <label className="flex shrink-0 items-center gap-1">
                      <input
                        type="checkbox"
                        checked={option.isAnswer}
                        onChange={(event) => setQuestion(markAnswer(question, index, event.target.checked))}
                      />
                      答案
                    </label>
                    <Button
                      size="sm"
                      variant="ghost"
                      onClick={() => setQuestion(removeOption(question, index))}
                    >
                      删除
                    </Button>
                  </div>
                );
              })}
              <Button
                size="sm"
                variant="outline"
                className="self-start"
                onClick={() => setQuestion(addOption(question))}
              >
                添加选项
              </Button>
            </fieldset>
          )}
          <label className="flex flex-col gap-1">
            答案
            <textarea
              rows={2}
              className={field}
              value={question.answer ?? ""}
              onChange={(event) => setQuestion({ ...question, answer: textOrNull(event.target.value) })}
            />
          </label>
          <label className="flex flex-col gap-1">
            解析
            <textarea
              rows={3}
              className={field}
              value={question.analysis ?? ""}
              onChange={(event) => setQuestion({ ...question, analysis: textOrNull(event.target.value) })}
            />
          </label>
          <div className="flex justify-end gap-2">
            <Button variant="outline" onClick={onCancel}>
              取消
            </Button>
            <Button onClick={() => onSave(question)}>保存修改</Button>
          </div>
        </div>
      </DialogContent>
    </Dialog>
  );
}
