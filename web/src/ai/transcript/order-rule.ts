// In the chat, a category the model proposes to create in the latest turn is applied before anything
// else of that turn, so the questions it files under that category find it in the bank.
import type { ProposalItem, TranscriptItem } from "./transcript";

export const ORDER_RULE_BANNER = "请先应用分类提议，再应用其他提议。";
export const ORDER_RULE_DRAFTS_BANNER = "请先应用分类提议，再保存题目。";

function isUserMessage(item: TranscriptItem): boolean {
  return item.kind === "chat" && (item as { role?: unknown }).role === "user";
}

function isOpenCategoryCreate(item: TranscriptItem): boolean {
  if (item.kind !== "category-proposal") return false;
  const proposal = item as ProposalItem;
  const action = (proposal.proposal as { action?: unknown } | null)?.action;
  return action === "create" && (proposal.state === "pending" || proposal.state === "failed");
}

/** Whether the latest turn (after the last user message) holds a pending or failed new category. */
export function categoryFirst(transcript: readonly TranscriptItem[]): boolean {
  let start = 0;
  transcript.forEach((item, index) => {
    if (isUserMessage(item)) start = index + 1;
  });
  return transcript.slice(start).some(isOpenCategoryCreate);
}

/** Whether applying these items (a single one or a batch) waits for the category. */
export function blockedByOrderRule(transcript: readonly TranscriptItem[], kinds: readonly string[]): boolean {
  return kinds.length > 0 && !kinds.includes("category-proposal") && categoryFirst(transcript);
}
