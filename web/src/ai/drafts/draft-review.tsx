// The drafts review inside a skill run card: counts, the run's category and difficulty, selection
// shortcuts, the save with its progress, and one entry per draft. Saving goes through draft-save.ts;
// the changed run goes back to the chat, and is stored locally after each save.
import type { DraftQuestion } from "@varnel/protocol";
import { useRef, useState } from "react";
import { Select } from "@/components/ui/select";
import { Tooltip } from "@/components/ui/tooltip";
import { useCategories } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { categoryOptionLabel, DIFFICULTY_CHOICES, flattenCategoryTree } from "@/lib/records";
import { useProposalChat } from "../transcript/chat-context";
import { blockedByOrderRule } from "../transcript/order-rule";
import type { SkillRunItem } from "../transcript/transcript";
import { DraftEditor } from "./draft-editor";
import { DraftEntry } from "./draft-entry";
import {
  currentQuestion,
  type DraftReview,
  draftActions,
  draftCounts,
  reviewOf,
  saveCandidates,
} from "./draft-record";
import { type SaveProgress, saveRunDrafts } from "./draft-save";
import { draftStorage, storeRunDrafts } from "./draft-store";
import { useDraftDuplicates } from "./use-draft-duplicates";

const button = "rounded border border-border px-2 py-0.5 text-xs hover:bg-muted disabled:opacity-50";

function saveLabel(saving: boolean, progress: SaveProgress | null, blocked: boolean, count: number): string {
  if (saving) return progress && progress.done > 0 ? `保存中 ${progress.done}/${progress.total}…` : "保存中…";
  if (blocked) return "先应用分类";
  return `保存所选（${count}）`;
}

export function DraftReviewPanel({ item }: { item: SkillRunItem }) {
  const chat = useProposalChat();
  const qApi = useQApi();
  const categories = useCategories();
  // A change shows at once; a new item from the chat replaces it.
  const [local, setLocal] = useState<{ from: SkillRunItem; item: SkillRunItem } | null>(null);
  const run = local?.from === item ? local.item : item;
  const latest = useRef(run);
  latest.current = run;
  const [editing, setEditing] = useState<string | null>(null);
  const review = reviewOf(run);
  const saving = run.saving === true;
  const progress = (run.saveProgress as SaveProgress | undefined) ?? null;
  const blocked = chat ? blockedByOrderRule(chat.transcript, ["question-proposal"]) : false;

  const change = (fields: Partial<DraftReview> & Record<string, unknown>) => {
    const next: SkillRunItem = { ...latest.current, ...fields };
    latest.current = next;
    setLocal({ from: item, item: next });
    chat?.onRunChange?.(next);
    return next;
  };
  // The drafts the bank already holds: marked, and left unselected by default.
  const duplicateOf = useDraftDuplicates(run, change);

  if (review.drafts.length === 0) {
    return (
      <p className="text-xs text-muted-foreground">
        这一段没有识别出题目。可以调整题型或附加要求后重新整理。
      </p>
    );
  }

  const counts = draftCounts(review);
  const pending = saveCandidates(review).length;

  const save = () =>
    saveRunDrafts(
      {
        createQuestion: (body) => qApi.createQuestion(body),
        current: () => latest.current,
        change,
        banner: (text) => chat?.onBanner(text),
        ...(chat?.chatId ? { store: (done) => storeRunDrafts(draftStorage(), chat.chatId ?? "", done) } : {}),
      },
      blocked,
    );

  const rows = flattenCategoryTree(categories.data ?? []);
  const noCategory = review.categoryId === "none";
  const saveButton = (
    <button
      type="button"
      className={button}
      disabled={saving || pending === 0 || blocked}
      onClick={() => void save()}
    >
      {saveLabel(saving, progress, blocked, pending)}
    </button>
  );
  const editingDraft = review.drafts.find((draft) => draft.id === editing);

  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-1.5 text-xs">
        <span className="rounded bg-muted px-1.5 py-0.5">共 {counts.total} 题</span>
        <span className="rounded bg-muted px-1.5 py-0.5">已选 {counts.selected}</span>
        {counts.needsFix > 0 && (
          <span className="rounded bg-muted px-1.5 py-0.5">需修正 {counts.needsFix}</span>
        )}
        {counts.saved > 0 && <span className="rounded bg-muted px-1.5 py-0.5">已保存 {counts.saved}</span>}
        {counts.failed > 0 && <span className="rounded bg-muted px-1.5 py-0.5">失败 {counts.failed}</span>}
      </div>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <Select
          aria-label="保存到类别"
          size="sm"
          className={noCategory ? "border-amber-600 text-xs" : "text-xs"}
          value={review.categoryId}
          disabled={saving}
          onValueChange={(categoryId) => change({ categoryId })}
          options={[
            { value: "none", label: "不指定类别" },
            ...rows.map((row) => ({ value: row.id, label: categoryOptionLabel(row) })),
          ]}
        />
        {noCategory && <span className="text-amber-800 dark:text-amber-300">未选分类 → 存为「未分类」</span>}
        <Select
          aria-label="难度"
          size="sm"
          className="text-xs"
          value={review.difficulty}
          disabled={saving}
          onValueChange={(difficulty) => change({ difficulty })}
          options={[{ value: "none", label: "不指定难度" }, ...DIFFICULTY_CHOICES]}
        />
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <button
          type="button"
          className={button}
          disabled={saving}
          onClick={() => change(draftActions.selectAll())}
        >
          全选
        </button>
        <button
          type="button"
          className={button}
          disabled={saving}
          onClick={() => change(draftActions.selectNone(review))}
        >
          全不选
        </button>
        <button
          type="button"
          className={button}
          disabled={saving}
          onClick={() => change(draftActions.selectUsable(review))}
        >
          仅选可用项
        </button>
        {blocked ? (
          <Tooltip content="请先应用分类提议，再保存题目">
            <span>{saveButton}</span>
          </Tooltip>
        ) : (
          saveButton
        )}
      </div>
      <ul className="flex flex-col gap-1.5">
        {review.drafts.map((draft) => (
          <DraftEntry
            key={draft.id}
            draft={draft}
            question={currentQuestion(review, draft)}
            selected={!review.excluded.includes(draft.id)}
            mark={review.saved[draft.id]}
            duplicate={duplicateOf(draft.id)}
            disabled={saving}
            onToggle={() => change(draftActions.toggle(review, draft.id))}
            onEdit={() => setEditing(draft.id)}
          />
        ))}
      </ul>
      {editingDraft && (
        <DraftEditor
          question={currentQuestion(review, editingDraft)}
          onCancel={() => setEditing(null)}
          onSave={(question: DraftQuestion) => {
            change(draftActions.edit(reviewOf(latest.current), editingDraft.id, question));
            setEditing(null);
          }}
        />
      )}
    </div>
  );
}
