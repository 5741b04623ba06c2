// The picker's selection: question ids in the order first picked, kept across pages and filters.
import { errorText } from "@/lib/qapi/action";

export function toggleSelected(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((s) => s !== id) : [...selection, id];
}

/** The page's questions that can still be picked: those not yet in the paper. */
export function selectableOnPage(pageIds: readonly string[], inPaper: ReadonlySet<string>): string[] {
  return pageIds.filter((id) => !inPaper.has(id));
}

export type SelectPageState = { count: number; checked: boolean; disabled: boolean };

export function selectPageState(
  selection: readonly string[],
  selectable: readonly string[],
): SelectPageState {
  return {
    count: selectable.length,
    checked: selectable.length > 0 && selectable.every((id) => selection.includes(id)),
    disabled: selectable.length === 0,
  };
}

/** Ticks every selectable question of the page, or unticks them all when all are ticked already. */
export function toggleSelectPage(selection: readonly string[], selectable: readonly string[]): string[] {
  if (selectPageState(selection, selectable).checked)
    return selection.filter((id) => !selectable.includes(id));
  return [...selection, ...selectable.filter((id) => !selection.includes(id))];
}

export type AddOutcome = { added: number; failures: string[] };

export const ADD_FALLBACK = "添加失败";

/** Adds one after another, in selection order; a failure is kept and the rest still go. */
export async function addInOrder(
  ids: readonly string[],
  add: (questionId: string) => Promise<unknown>,
): Promise<AddOutcome> {
  const outcome: AddOutcome = { added: 0, failures: [] };
  for (const id of ids) {
    try {
      await add(id);
      outcome.added += 1;
    } catch (error) {
      outcome.failures.push(errorText(error, ADD_FALLBACK));
    }
  }
  return outcome;
}

export type AddReport = { success: string | null; failure: string | null; close: boolean };

export function addReport(outcome: AddOutcome): AddReport {
  const failed = outcome.failures.length;
  const first = outcome.failures[0] ?? "";
  return {
    success: outcome.added > 0 ? `已添加 ${outcome.added} 道题目` : null,
    failure:
      failed === 0
        ? null
        : first
          ? `${failed} 道题目添加失败：${first}，可重试。`
          : `${failed} 道题目添加失败，可重试。`,
    close: outcome.added > 0,
  };
}
