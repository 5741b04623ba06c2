// The inbox's apply and undo: through the bank, then the record stored again with its new state and
// undo, and a toast with the outcome. No order rule here: the inbox applies what the user picks.
import { toast } from "sonner";
import { checkPayload } from "@/ai/proposals/payload-checks";
import { browserStorage, readStore, type StoredProposal, storeProposal } from "@/ai/proposals/proposal-store";
import { proposedCategories } from "@/ai/proposals/proposed-category";
import { isUndoAction } from "@/ai/proposals/undo-action";
import type { ProposalRunner } from "@/ai/proposals/use-proposal-runner";

export async function applyStored(runner: ProposalRunner, conversationId: string, record: StoredProposal) {
  const check = checkPayload(record.kind, record.payload);
  if (!check.ok) {
    toast.error(`应用提议失败：${check.message}`);
    return;
  }
  const conversation = readStore(browserStorage()).byConversation[conversationId] ?? [];
  const outcome = await runner.apply(check.proposal, proposedCategories(conversation));
  const next: StoredProposal = { ...record, state: outcome.ok ? "applied" : "failed" };
  delete next.error;
  delete next.undo;
  if (outcome.undo) next.undo = outcome.undo;
  if (!outcome.ok) next.error = outcome.report;
  storeProposal(browserStorage(), conversationId, next);
  if (outcome.ok) toast.success("已应用提议");
  else toast.error(`应用提议失败：${outcome.message}`);
}

export async function undoStored(runner: ProposalRunner, conversationId: string, record: StoredProposal) {
  const check = checkPayload(record.kind, record.payload);
  if (!check.ok || !isUndoAction(record.undo)) return;
  const outcome = await runner.undo(check.proposal, record.undo);
  if (!outcome.ok) {
    toast.error(`撤销失败：${outcome.message}`);
    return;
  }
  const next: StoredProposal = { ...record, state: "pending" };
  delete next.error;
  delete next.undo;
  storeProposal(browserStorage(), conversationId, next);
  toast.success("已撤销这次写入");
}

export function dismissStored(conversationId: string, record: StoredProposal) {
  storeProposal(browserStorage(), conversationId, { ...record, state: "dismissed" });
}
