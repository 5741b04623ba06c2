// One item of a section: its question, its score, and in edit mode its buttons and Alt-key shortcuts.
import { ArrowDown, ArrowRightLeft, ArrowUp, Pencil, X } from "lucide-react";
import { useId } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Tooltip } from "@/components/ui/tooltip";
import type { PaperItem, PaperSection } from "@/lib/records";
import { difficultyLabel, isDifficulty, itemScore, questionTypeLabel } from "@/lib/records";
import { ITEM_SHORTCUTS, keyOrigin, readShortcut } from "./alt-keys";
import { scoreToSend } from "./field-commits";
import { QuestionBody } from "./question-body";
import type { Direction } from "./structure-moves";

export type ItemRowProps = {
  item: PaperItem;
  /** The section on screen that holds the item. */
  sectionId: string;
  position: number;
  editing: boolean;
  first: boolean;
  last: boolean;
  sections: readonly Pick<PaperSection, "id" | "title">[];
  onMove: (direction: Direction) => void;
  onChangeSection: (direction: Direction) => void;
  onMoveTo: (sectionId: string) => void;
  onScore: (score: number) => void;
  onEdit: () => void;
  onRemove: () => void;
};

export function ItemRow(props: ItemRowProps) {
  const { item, position, editing } = props;
  const scoreId = useId();
  const question = item.question;
  const difficulty = question.difficulty;

  const onKeyDown = (event: React.KeyboardEvent<HTMLLIElement>) => {
    if (!editing) return;
    const shortcut = readShortcut(event, "item", keyOrigin(event.target, event.currentTarget));
    if (!shortcut) return;
    event.preventDefault();
    if (shortcut.kind === "move") props.onMove(shortcut.direction);
    else props.onChangeSection(shortcut.direction);
  };

  return (
    <li
      data-paper-item={item.id}
      tabIndex={editing ? 0 : undefined}
      aria-keyshortcuts={editing ? ITEM_SHORTCUTS : undefined}
      aria-label={editing ? `第 ${position} 题` : undefined}
      onKeyDown={onKeyDown}
      className="group flex flex-col gap-2 rounded-md border border-border p-3 focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
    >
      <div className="flex items-start gap-2">
        <span className="pt-0.5 text-sm font-medium">{position}.</span>
        <div className="min-w-0 flex-1">
          <QuestionBody question={question} />
        </div>
        {editing && <ItemButtons {...props} />}
      </div>
      <div className="flex flex-wrap items-center gap-2 pl-5 text-xs text-muted-foreground">
        {editing ? (
          <span className="flex items-center gap-1.5">
            <label htmlFor={scoreId}>分值</label>
            <input
              id={scoreId}
              type="number"
              min={0}
              aria-label="本题分值"
              defaultValue={itemScore(item)}
              onBlur={(event) => {
                const score = scoreToSend(event.currentTarget.value);
                // Leaving the field unchanged writes nothing.
                if (score !== null && score !== itemScore(item)) props.onScore(score);
              }}
              className="h-7 w-20 rounded-md border border-input bg-background px-2 text-sm text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
            />
          </span>
        ) : (
          <Badge variant="outline">{itemScore(item)} 分</Badge>
        )}
        <Badge variant="secondary">{questionTypeLabel(question.type)}</Badge>
        {isDifficulty(difficulty) && <Badge variant="secondary">{difficultyLabel(difficulty)}</Badge>}
      </div>
    </li>
  );
}

function ItemButtons({ sectionId, first, last, sections, onMove, onMoveTo, onEdit, onRemove }: ItemRowProps) {
  return (
    <div className="flex shrink-0 items-center gap-0.5 opacity-40 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
      <Tooltip content="上移题目（Alt+↑）">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="上移题目"
          disabled={first}
          onClick={() => onMove("up")}
        >
          <ArrowUp aria-hidden />
        </Button>
      </Tooltip>
      <Tooltip content="下移题目（Alt+↓）">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="下移题目"
          disabled={last}
          onClick={() => onMove("down")}
        >
          <ArrowDown aria-hidden />
        </Button>
      </Tooltip>
      <Tooltip content="编辑题目内容">
        <Button variant="ghost" size="icon-sm" aria-label="编辑题目内容" onClick={onEdit}>
          <Pencil aria-hidden />
        </Button>
      </Tooltip>
      <DropdownMenu>
        <Tooltip content="移动到其他题块（Alt+Shift+↑/↓ 快速换块）">
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon-sm" aria-label="移动到其他题块">
              <ArrowRightLeft aria-hidden />
            </Button>
          </DropdownMenuTrigger>
        </Tooltip>
        <DropdownMenuContent align="end">
          <DropdownMenuLabel>移动到题块</DropdownMenuLabel>
          <DropdownMenuSeparator />
          {sections.map((section) => {
            const current = section.id === sectionId;
            return (
              <DropdownMenuItem key={section.id} disabled={current} onSelect={() => onMoveTo(section.id)}>
                <span className="flex-1 truncate">{section.title}</span>
                {current && <span className="text-xs text-muted-foreground">当前</span>}
              </DropdownMenuItem>
            );
          })}
        </DropdownMenuContent>
      </DropdownMenu>
      <Tooltip content="从试卷移除">
        <Button variant="ghost" size="icon-sm" aria-label="从试卷移除" onClick={onRemove}>
          <X aria-hidden />
        </Button>
      </Tooltip>
    </div>
  );
}
