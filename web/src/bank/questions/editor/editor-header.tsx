// The editor's top row: back, the mode switch, and the category, type and difficulty choices.
import { ArrowLeft } from "lucide-react";
import { useId, useMemo } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Select } from "@/components/ui/select";
import {
  type Category,
  categoryOptionLabel,
  DIFFICULTIES,
  DIFFICULTY_LABELS,
  type Difficulty,
  flattenCategoryTree,
  QUESTION_TYPE_LABELS,
  QUESTION_TYPES,
  type QuestionType,
} from "@/lib/records";
import { type EditorMode, NO_CATEGORY } from "./editor-state";

type EditorHeaderProps = {
  categories: readonly Category[];
  mode: EditorMode;
  category: string;
  type: QuestionType;
  difficulty: Difficulty;
  onBack: () => void;
  onMode: (mode: EditorMode) => void;
  onCategory: (category: string) => void;
  onType: (type: QuestionType) => void;
  onDifficulty: (difficulty: Difficulty) => void;
};

const MODES: [EditorMode, string][] = [
  ["fast", "快速版"],
  ["structured", "结构化"],
];

export function EditorHeader(props: EditorHeaderProps) {
  const id = useId();
  const rows = useMemo(() => flattenCategoryTree(props.categories), [props.categories]);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <Button type="button" variant="ghost" onClick={props.onBack}>
        <ArrowLeft aria-hidden />
        返回
      </Button>
      <fieldset className="flex rounded-md border border-border p-0.5">
        <legend className="sr-only">录入方式</legend>
        {MODES.map(([mode, label]) => (
          <button
            key={mode}
            type="button"
            aria-pressed={props.mode === mode}
            onClick={() => props.onMode(mode)}
            className={cn(
              "h-8 rounded px-3 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
              props.mode === mode ? "bg-primary text-primary-foreground" : "hover:bg-muted",
            )}
          >
            {label}
          </button>
        ))}
      </fieldset>
      <div className="ml-auto flex flex-wrap items-center gap-2">
        <label htmlFor={`${id}-category`} className="sr-only">
          分类
        </label>
        <Select
          id={`${id}-category`}
          value={props.category}
          onValueChange={props.onCategory}
          options={[
            { value: NO_CATEGORY, label: "无分类" },
            ...rows.map((row) => ({ value: row.id, label: categoryOptionLabel(row) })),
          ]}
        />
        <label htmlFor={`${id}-type`} className="sr-only">
          题型
        </label>
        <Select
          id={`${id}-type`}
          value={props.type}
          onValueChange={(type) => props.onType(type as QuestionType)}
          options={QUESTION_TYPES.map((type) => ({ value: type, label: QUESTION_TYPE_LABELS[type] }))}
        />
        <label htmlFor={`${id}-difficulty`} className="sr-only">
          难度
        </label>
        <Select
          id={`${id}-difficulty`}
          value={props.difficulty}
          onValueChange={(difficulty) => props.onDifficulty(difficulty as Difficulty)}
          options={DIFFICULTIES.map((difficulty) => ({
            value: difficulty,
            label: DIFFICULTY_LABELS[difficulty],
          }))}
        />
      </div>
    </div>
  );
}
