// A new question may be filed under a category proposed in the same conversation: until the user
// applies that proposal the category has no bank id, so the model names it by the proposal's id (the
// id the runtime answered its category proposal with). Once the category proposal is applied, the
// question files under the category that apply created.
import type { Category } from "@varnel/protocol";
import { type ProposalState, storedKindOf } from "./proposal-kinds";
import { isUndoAction } from "./undo-action";

export type ProposedCategory = {
  /** The category proposal's id, as a question's `categoryId` names it. */
  proposalId: string;
  name: string;
  parentId: string | null;
  state: ProposalState;
  /** The created category, while the apply's undo still knows it. */
  createdId?: string;
};

/** A proposal as the transcript or the store holds it, with the kind as the store names it. */
export type ProposalEntry = {
  id: string;
  kind: string;
  payload: unknown;
  state: ProposalState;
  undo?: unknown;
};

export const categoryNotApplied = (name: string) => `这道题归入新分类「${name}」，请先应用这条分类提议。`;
export const categoryGone = (name: string) => `新分类「${name}」已不在题库里，可能已被删除。`;

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/** The new categories among these proposals. */
export function proposedCategories(entries: Iterable<ProposalEntry>): ProposedCategory[] {
  const found: ProposedCategory[] = [];
  for (const entry of entries) {
    const payload = record(entry.payload);
    const after = record(payload?.after);
    if (entry.kind !== "category" || payload?.action !== "create" || typeof after?.name !== "string")
      continue;
    const category: ProposedCategory = {
      proposalId: entry.id,
      name: after.name,
      parentId: typeof after.parentId === "string" && after.parentId !== "" ? after.parentId : null,
      state: entry.state,
    };
    if (isUndoAction(entry.undo) && entry.undo.kind === "delete-category")
      category.createdId = entry.undo.categoryId;
    found.push(category);
  }
  return found;
}

/** The transcript's proposal items as entries (the transcript names kinds "<kind>-proposal"). */
export function transcriptEntries(
  items: readonly { id: string; kind: string; proposal?: unknown; state?: unknown; undo?: unknown }[],
): ProposalEntry[] {
  return items.flatMap((item) => {
    const kind = storedKindOf(item.kind);
    if (!kind) return [];
    return [
      { id: item.id, kind, payload: item.proposal, state: item.state as ProposalState, undo: item.undo },
    ];
  });
}

/** The proposed category that this `categoryId` names, if any. */
export function proposedCategoryNamed(
  categoryId: string | undefined,
  proposed: readonly ProposedCategory[],
): ProposedCategory | undefined {
  return categoryId === undefined
    ? undefined
    : proposed.find((category) => category.proposalId === categoryId);
}

/**
 * The bank id of an applied proposed category: the one its apply created when known, else the last
 * bank category of that name under that parent (the bank lists a new category after its siblings). An
 * open or dismissed proposal, or a category no longer in the bank, is refused with the reason.
 */
export function createdCategoryId(
  category: ProposedCategory,
  bank: readonly Pick<Category, "id" | "name" | "parentId">[] | null,
): string {
  if (category.state !== "applied") throw new Error(categoryNotApplied(category.name));
  if (category.createdId !== undefined) return category.createdId;
  const created = (bank ?? []).filter(
    (candidate) => candidate.name === category.name && (candidate.parentId ?? null) === category.parentId,
  );
  const last = created.at(-1);
  if (!last) throw new Error(categoryGone(category.name));
  return last.id;
}

/** Category names for the cards, with each proposed category's name under its proposal's id. */
export function withProposedNames(
  names: ReadonlyMap<string, string>,
  proposed: readonly ProposedCategory[],
): ReadonlyMap<string, string> {
  if (proposed.length === 0) return names;
  const all = new Map(names);
  for (const category of proposed)
    if (!all.has(category.proposalId)) all.set(category.proposalId, category.name);
  return all;
}
