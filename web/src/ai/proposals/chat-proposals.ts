// What the chat view needs of the proposal store and of batch applies: store an item on arrival and on
// every state change, read a conversation's stored cards back when it reopens, and the batch texts.
import type { ProposalItem } from "../transcript/transcript";
import { itemFromRecord, recordFromItem } from "./proposal-record";
import { browserStorage, type KeyValueStorage, readStore, storeProposal } from "./proposal-store";

export const BATCH_DELETE_CONFIRM = "这批操作包含删除题目，删除不可撤销。确认继续应用？";

/** Stores the item as it is now (never its undo), moved to the end of its conversation's list. */
export function rememberProposal(
  conversationId: string,
  item: ProposalItem,
  conversationTitle?: string,
  storage: KeyValueStorage | undefined = browserStorage(),
): void {
  const record = recordFromItem(item, conversationTitle);
  if (record) storeProposal(storage, conversationId, record);
}

/** A reopened conversation's stored cards, with their states and without undo links. */
export function storedCards(
  conversationId: string,
  storage: KeyValueStorage | undefined = browserStorage(),
): ProposalItem[] {
  return (readStore(storage).byConversation[conversationId] ?? []).map(itemFromRecord);
}

/** The banner after "全部应用"; the unit is "道题" when every item was a new question. */
export function batchBanner(applied: number, failed: number, allNewQuestions: boolean): string {
  const unit = allNewQuestions ? "道题" : "条提议";
  return failed > 0
    ? `已应用 ${applied} ${unit}，${failed} 条失败。失败的仍保留在对话里，可以重试。`
    : `已应用 ${applied} ${unit}。`;
}
