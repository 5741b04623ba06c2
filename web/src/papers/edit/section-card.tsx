// One section: its header (inline title and description fields and buttons in edit mode) and its items.
import { ArrowDown, ArrowUp, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import type { PaperSection } from "@/lib/records";
import { AddQuestionsPicker } from "../picker/add-questions-picker";
import { sectionTotalText } from "../view/paper-summary";
import { keyOrigin, readShortcut, SECTION_SHORTCUTS } from "./alt-keys";
import { descriptionToSend, titleToSend } from "./field-commits";
import { ItemRow } from "./item-row";
import type { Direction } from "./structure-moves";
import { UniformScore } from "./uniform-score";
import type { PaperActions } from "./use-paper-actions";

export type SectionCardProps = {
  section: PaperSection;
  position: number;
  editing: boolean;
  first: boolean;
  last: boolean;
  sections: readonly Pick<PaperSection, "id" | "title">[];
  paperQuestionIds: ReadonlySet<string>;
  actions: PaperActions;
  onMove: (direction: Direction) => void;
  onMoveItem: (itemId: string, direction: Direction) => void;
  onChangeItemSection: (itemId: string, direction: Direction) => void;
  onEditQuestion: (questionId: string) => void;
};

const inlineField =
  "w-full rounded-md border border-transparent bg-transparent px-2 py-1 hover:border-input focus-visible:border-input focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

export const DELETE_SECTION_QUESTION = "确定要删除整个题块吗？题块里的题目会从试卷移除，但不会从题库删除。";

export function SectionCard(props: SectionCardProps) {
  const { section, position, editing, actions } = props;
  const [picking, setPicking] = useState(false);
  // Bumped when every score was set at once: the score fields keep what was typed, so they start over.
  const [scoreRound, setScoreRound] = useState(0);
  const setAllScores = async (score: number) => {
    const done = await actions.setScores(
      section.items.map((item) => item.id),
      score,
    );
    if (done !== undefined) setScoreRound((round) => round + 1);
    return done;
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLElement>) => {
    if (!editing) return;
    const shortcut = readShortcut(event, "section", keyOrigin(event.target, event.currentTarget));
    if (!shortcut) return;
    event.preventDefault();
    props.onMove(shortcut.direction);
  };

  const remove = async () => {
    // The system's own confirmation box. The desktop host answers it natively, with a promise, so the
    // answer is awaited in both modes: an unawaited promise would read as consent.
    const consent: boolean | Promise<boolean> = window.confirm(DELETE_SECTION_QUESTION);
    if (await consent) void actions.deleteSection(section.id);
  };

  return (
    <section
      data-paper-section={section.id}
      aria-label={`第 ${position} 个题块`}
      tabIndex={editing ? 0 : undefined}
      aria-keyshortcuts={editing ? SECTION_SHORTCUTS : undefined}
      onKeyDown={onKeyDown}
      className="flex flex-col gap-3 rounded-lg border border-border bg-background p-4 focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
    >
      <div className="flex flex-wrap items-start gap-3">
        <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-medium text-primary-foreground">
          {position}
        </span>
        {editing ? (
          <div className="flex min-w-0 flex-1 flex-col gap-1">
            <input
              aria-label={`第 ${position} 个题块的标题`}
              defaultValue={section.title}
              className={`${inlineField} text-base font-semibold`}
              onBlur={(event) => {
                const title = titleToSend(event.currentTarget.value, section.title);
                if (title !== null) void actions.renameSection(section.id, title);
              }}
            />
            <input
              aria-label={`第 ${position} 个题块的说明`}
              placeholder="添加题块说明（可选）"
              defaultValue={section.description ?? ""}
              className={`${inlineField} text-sm text-muted-foreground`}
              onBlur={(event) => {
                const description = descriptionToSend(event.currentTarget.value, section.description);
                if (description !== null) void actions.describeSection(section.id, description);
              }}
            />
            <p className="px-2 text-xs text-muted-foreground">{sectionTotalText(section)}</p>
          </div>
        ) : (
          <div className="flex min-w-0 flex-1 flex-col gap-1">
            <h3 className="text-base font-semibold break-words">{section.title}</h3>
            {section.description && <p className="text-sm text-muted-foreground">{section.description}</p>}
            <p className="text-xs text-muted-foreground">{sectionTotalText(section)}</p>
          </div>
        )}
        {editing && (
          <div className="flex shrink-0 items-center gap-1">
            <Button variant="outline" size="sm" onClick={() => setPicking(true)}>
              <Plus aria-hidden />
              添加题目
            </Button>
            {section.items.length > 0 && (
              <UniformScore position={position} count={section.items.length} onApply={setAllScores} />
            )}
            <Tooltip content="上移题块（Alt+↑）">
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label="上移题块"
                disabled={props.first}
                onClick={() => props.onMove("up")}
              >
                <ArrowUp aria-hidden />
              </Button>
            </Tooltip>
            <Tooltip content="下移题块（Alt+↓）">
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label="下移题块"
                disabled={props.last}
                onClick={() => props.onMove("down")}
              >
                <ArrowDown aria-hidden />
              </Button>
            </Tooltip>
            <Tooltip content="删除题块">
              <Button variant="ghost" size="icon-sm" aria-label="删除题块" onClick={() => void remove()}>
                <Trash2 aria-hidden />
              </Button>
            </Tooltip>
          </div>
        )}
      </div>
      {section.items.length === 0 ? (
        <p className="rounded-md border border-dashed border-border p-4 text-center text-sm text-muted-foreground">
          {editing ? "这个题块还没有题目，点上方「添加题目」。" : "这个题块暂无题目。"}
        </p>
      ) : (
        <ol className="flex flex-col gap-2">
          {section.items.map((item, index) => (
            <ItemRow
              key={`${item.id}:${scoreRound}`}
              item={item}
              sectionId={section.id}
              position={index + 1}
              editing={editing}
              first={index === 0}
              last={index === section.items.length - 1}
              sections={props.sections}
              onMove={(direction) => props.onMoveItem(item.id, direction)}
              onChangeSection={(direction) => props.onChangeItemSection(item.id, direction)}
              onMoveTo={(sectionId) => void actions.moveItem(item.id, sectionId)}
              onScore={(score) => void actions.setScore(item.id, score)}
              onEdit={() => props.onEditQuestion(item.questionId)}
              onRemove={() => void actions.removeItem(item.id)}
            />
          ))}
        </ol>
      )}
      {/* Kept while the section is shown, so the picker's filters and page outlive a close. */}
      <AddQuestionsPicker
        open={editing && picking}
        onOpenChange={setPicking}
        sectionId={section.id}
        paperQuestionIds={props.paperQuestionIds}
        addItem={(questionId) => props.actions.addItem(section.id, questionId)}
      />
    </section>
  );
}
