// The paper's sections in read or edit mode: plans each reorder or move from the order on screen.
import { Plus } from "lucide-react";
import { useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import type { PaperDetail } from "@/lib/records";
import { paperQuestionIds } from "../view/paper-summary";
import { QuestionEditDialog } from "./question-edit-dialog";
import { SectionCard } from "./section-card";
import { type Direction, moveInList, neighbourSection } from "./structure-moves";
import { usePaperActions } from "./use-paper-actions";

export type PaperSectionsProps = {
  paper: PaperDetail;
  editing: boolean;
  onStartEditing: () => void;
};

/** After a keyboard move, the moved row or card takes focus again once the paper has redrawn. */
function refocus(selector: string) {
  setTimeout(() => {
    const element = document.querySelector<HTMLElement>(selector);
    element?.focus();
  }, 0);
}

export function PaperSections({ paper, editing, onStartEditing }: PaperSectionsProps) {
  const actions = usePaperActions(paper.id, paper.revision);
  const [editingQuestion, setEditingQuestion] = useState<string | null>(null);
  const inPaper = useMemo(() => paperQuestionIds(paper), [paper]);
  const sectionIds = paper.sections.map((section) => section.id);
  const sectionChoices = paper.sections.map(({ id, title }) => ({ id, title }));

  const moveSection = async (sectionId: string, direction: Direction) => {
    const order = moveInList(sectionIds, sectionId, direction);
    if (!order) return;
    await actions.reorderSections(order);
    refocus(`[data-paper-section="${sectionId}"]`);
  };

  const moveItem = async (sectionId: string, itemId: string, direction: Direction) => {
    const section = paper.sections.find((s) => s.id === sectionId);
    const order =
      section &&
      moveInList(
        section.items.map((item) => item.id),
        itemId,
        direction,
      );
    if (!order) return;
    await actions.reorderItems(order);
    refocus(`[data-paper-item="${itemId}"]`);
  };

  const changeItemSection = async (sectionId: string, itemId: string, direction: Direction) => {
    const target = neighbourSection(sectionIds, sectionId, direction);
    if (!target) return;
    await actions.moveItem(itemId, target);
    refocus(`[data-paper-item="${itemId}"]`);
  };

  if (paper.sections.length === 0)
    return (
      <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-border p-10 text-center">
        <h3 className="text-base font-semibold">这份试卷还没有题块</h3>
        <p className="text-sm text-muted-foreground">题块用来分组题目（例如「一、言语理解」）。</p>
        {editing ? (
          <Button onClick={() => void actions.addSection()}>
            <Plus aria-hidden />
            添加第一个题块
          </Button>
        ) : (
          <Button onClick={onStartEditing}>进入编辑</Button>
        )}
      </div>
    );

  return (
    <div className="flex flex-col gap-4">
      {paper.sections.map((section, index) => (
        <SectionCard
          key={section.id}
          section={section}
          position={index + 1}
          editing={editing}
          first={index === 0}
          last={index === paper.sections.length - 1}
          sections={sectionChoices}
          paperQuestionIds={inPaper}
          actions={actions}
          onMove={(direction) => void moveSection(section.id, direction)}
          onMoveItem={(itemId, direction) => void moveItem(section.id, itemId, direction)}
          onChangeItemSection={(itemId, direction) => void changeItemSection(section.id, itemId, direction)}
          onEditQuestion={setEditingQuestion}
        />
      ))}
      {editing && (
        <Button variant="outline" className="w-full border-dashed" onClick={() => void actions.addSection()}>
          <Plus aria-hidden />
          添加题块
        </Button>
      )}
      <QuestionEditDialog questionId={editingQuestion} onClose={() => setEditingQuestion(null)} />
    </div>
  );
}
