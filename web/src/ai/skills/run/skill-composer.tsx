// The composer in skill mode: the skill's header, its text box, the advanced options, the source row
// with the file import, and the start and stop buttons.
import { X } from "lucide-react";
import { type KeyboardEvent, useId, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Select } from "@/components/ui/select";
import type { Capability } from "@/lib/ai";
import { DIFFICULTIES, DIFFICULTY_LABELS, QUESTION_TYPE_LABELS, QUESTION_TYPES } from "@/lib/records/enums";
import {
  DEFAULT_SOURCE,
  documentName,
  GENERATE_SOURCE,
  initialSkillForm,
  runOptions,
  type SkillForm,
} from "./run-request";
import type { SkillStart } from "./skill-runner";

export type SkillComposerProps = {
  capability: Capability;
  initialText: string;
  models: readonly string[];
  ready: boolean;
  /** A reply is in progress. */
  busy: boolean;
  /** The user's skill run is in progress. */
  running: boolean;
  onLeave: () => void;
  onStart: (start: SkillStart) => void;
  onStop: () => void;
};

const field = "rounded-md border border-border bg-background px-2 py-1 text-sm disabled:opacity-50";

/** A skill's text while its mode is left unfinished: hidden, not lost, until the skill is chosen again. */
const keptText = new Map<string, string>();

export function SkillComposer(props: SkillComposerProps) {
  const { capability, ready, busy, running } = props;
  const generate = capability.options === "generate";
  const [text, setTextState] = useState(
    props.initialText !== "" ? props.initialText : (keptText.get(capability.id) ?? ""),
  );
  const setText = (next: string) => {
    setTextState(next);
    keptText.set(capability.id, next);
  };
  const [source, setSource] = useState(generate ? GENERATE_SOURCE : DEFAULT_SOURCE);
  const [advanced, setAdvanced] = useState(false);
  const [form, setForm] = useState<SkillForm>(initialSkillForm);
  const [importError, setImportError] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const ids = useId();

  const locked = busy || running;
  const startLabel = generate ? "开始出题" : "开始整理";
  const canStart = ready && !locked && text.trim() !== "";
  const change = (next: Partial<SkillForm>) => setForm((current) => ({ ...current, ...next }));

  const start = () => {
    if (!canStart) return;
    props.onStart({
      capabilityId: capability.id,
      input: { documentName: documentName(source), text, options: runOptions(form) },
    });
    setText("");
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      start();
    }
  };

  const importFile = async (file: File | undefined) => {
    if (!file) return;
    try {
      const content = await file.text();
      setText(content);
      setSource(file.name);
      setImportError(null);
    } catch (error) {
      setImportError(`无法读取文件：${error instanceof Error ? error.message : String(error)}`);
    }
  };

  const toggleType = (type: string) =>
    change({
      questionTypes: form.questionTypes.includes(type)
        ? form.questionTypes.filter((held) => held !== type)
        : [...form.questionTypes, type],
    });

  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border bg-background p-2">
      <div className="flex items-center gap-2 text-sm">
        <span className="flex items-center gap-1 rounded bg-primary/10 px-2 py-0.5 font-medium">
          {capability.title}
          <button
            type="button"
            aria-label="取消技能"
            className="text-muted-foreground hover:text-foreground"
            onClick={props.onLeave}
          >
            <X className="size-3.5" aria-hidden="true" />
          </button>
        </span>
        <span className="min-w-0 truncate text-xs text-muted-foreground">{capability.description}</span>
      </div>
      <textarea
        rows={5}
        aria-label={capability.textLabel}
        placeholder={capability.textPlaceholder}
        value={text}
        disabled={locked || !ready}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        className="resize-y bg-transparent px-1 py-1.5 text-sm outline-none disabled:opacity-50"
      />
      {importError && <p className="text-xs text-red-700 dark:text-red-400">{importError}</p>}
      {advanced && (
        <div className="flex flex-col gap-2 border-t border-border pt-2 text-xs">
          <div className="flex items-center gap-2">
            <label htmlFor={`${ids}-model`}>模型</label>
            <Select
              id={`${ids}-model`}
              size="sm"
              value={form.model}
              disabled={locked}
              onValueChange={(model) => change({ model })}
              options={[
                { value: "default", label: "Pi 默认模型" },
                ...props.models.map((model) => ({ value: model, label: model })),
              ]}
            />
          </div>
          <fieldset className="flex flex-wrap items-center gap-2">
            <legend className="float-left mr-2">题型（不选＝由模型判断）</legend>
            {QUESTION_TYPES.map((type) => (
              <button
                key={type}
                type="button"
                aria-pressed={form.questionTypes.includes(type)}
                disabled={locked}
                onClick={() => toggleType(type)}
                className={cn(
                  "rounded border border-border px-2 py-0.5 disabled:opacity-50",
                  form.questionTypes.includes(type) && "bg-primary text-primary-foreground",
                )}
              >
                {QUESTION_TYPE_LABELS[type]}
              </button>
            ))}
          </fieldset>
          {generate && (
            <div className="flex flex-wrap gap-4">
              <div className="flex items-center gap-2">
                <label htmlFor={`${ids}-difficulty`}>目标难度</label>
                <Select
                  id={`${ids}-difficulty`}
                  size="sm"
                  value={form.difficulty}
                  disabled={locked}
                  onValueChange={(difficulty) => change({ difficulty })}
                  options={[
                    { value: "none", label: "不限（由模型判断）" },
                    ...DIFFICULTIES.map((difficulty) => ({
                      value: difficulty,
                      label: DIFFICULTY_LABELS[difficulty],
                    })),
                  ]}
                />
              </div>
              <label className="flex items-center gap-2">
                每段最多出几题
                <input
                  type="number"
                  min={1}
                  max={12}
                  className={cn(field, "w-16")}
                  value={form.perChunk}
                  disabled={locked}
                  onChange={(event) => change({ perChunk: event.target.value })}
                />
              </label>
            </div>
          )}
          <label className="flex flex-col gap-1">
            附加要求（可选）
            <input
              className={field}
              value={form.instructions}
              disabled={locked}
              placeholder={generate ? "例如：侧重概念辨析；不要出超纲题" : "例如：只整理选择题；答案保留原文"}
              onChange={(event) => change({ instructions: event.target.value })}
            />
          </label>
        </div>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <input
          aria-label="来源名称"
          placeholder="来源名称（可选）"
          className={cn(field, "w-40")}
          value={source}
          onChange={(event) => setSource(event.target.value)}
        />
        <input
          ref={fileInput}
          id={`${ids}-file`}
          type="file"
          accept=".txt,.md,.markdown,text/plain"
          className="hidden"
          onChange={(event) => {
            void importFile(event.target.files?.[0]);
            event.target.value = "";
          }}
        />
        <Button type="button" variant="ghost" size="sm" onClick={() => fileInput.current?.click()}>
          选择 .txt / .md
        </Button>
        <Button
          type="button"
          variant="ghost"
          size="sm"
          aria-expanded={advanced}
          onClick={() => setAdvanced((open) => !open)}
        >
          {advanced ? "收起选项" : "高级选项"}
        </Button>
        <span className="flex-1" />
        {running && (
          <Button type="button" size="sm" variant="outline" onClick={props.onStop}>
            停止
          </Button>
        )}
        <Button type="button" size="sm" disabled={!canStart} onClick={start}>
          {startLabel}
        </Button>
      </div>
    </div>
  );
}

/** The hint under the composer in skill mode. */
export function skillHint(capability: Capability): string {
  const label = capability.options === "generate" ? "开始出题" : "开始整理";
  return `Enter ${label} · Shift+Enter 换行 · 技能产出需你确认后才保存`;
}
