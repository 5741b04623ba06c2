// The inbox's apply and undo: through the bank, then the record stored again with its new state and
// undo, and a toast with the outcome. No order rule here: the inbox applies what the user picks.
// Neither rejects: whatever fails becomes a failed record or a toast, never a button left busy.
import { toast } from "sonner";
import { type ApplyOutcome, failureReport } from "../proposals/apply-executor";
import { checkPayload } from "../proposals/payload-checks";
import { browserStorage, readStore, type StoredProposal, storeProposal } from "../proposals/proposal-store";
import { proposedCategories } from "../proposals/proposed-category";
import { isUndoAction } from "../proposals/undo-action";
import type { ProposalRunner } from "../proposals/use-proposal-runner";

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** An apply that threw instead of answering: failed, with nothing known to be written. */
function thrownApply(error: unknown): ApplyOutcome {
  return { ok: false, message: messageOf(error), report: failureReport(error), written: [] };
}

/** Raises `busy` for the action's length; it comes down, and `after` runs, however the action ends. */
export async function whileBusy(
  setBusy: (busy: boolean) => void,
  action: () => Promise<void>,
  after: () => void,
): Promise<void> {
  setBusy(true);
  try {
    await action();
  } catch (error) {
    toast.error(`操作失败：${messageOf(error)}`);
  } finally {
    setBusy(false);
    after();
  }
}

export async function applyStored(runner: ProposalRunner, conversationId: string, record: StoredProposal) {
  const check = checkPayload(record.kind, record.payload);
  if (!check.ok) {
    toast.error(`应用提议失败：${check.message}`);
    return;
  }
  const conversation = readStore(browserStorage()).byConversation[conversationId] ?? [];
  const outcome = await runner.apply(check.proposal, proposedCategories(conversation)).catch(thrownApply);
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
  const outcome = await runner
    .undo(check.proposal, record.undo)
    .catch((error: unknown) => ({ ok: false as const, message: messageOf(error) }));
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
