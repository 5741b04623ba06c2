// Between a transcript's proposal item and its stored record: the chat stores every state change at
// once, without the undo (an undo recorded in the chat lives only while the chat view stays open).
import type { ProposalItem } from "../transcript/transcript";
import { itemKindOf, type ProposalState, storedKindOf } from "./proposal-kinds";
import type { StoredProposal } from "./proposal-store";

export function recordFromItem(item: ProposalItem, conversationTitle?: string): StoredProposal | null {
  const kind = storedKindOf(item.kind);
  const payload = item.proposal;
  if (!kind || typeof payload !== "object" || payload === null || Array.isArray(payload)) return null;
  const record: StoredProposal = {
    id: item.id,
    kind,
    payload: payload as Record<string, unknown>,
    state: item.state,
    at: item.at,
  };
  if (item.error !== undefined) record.error = item.error;
  if (item.turnIndex !== undefined) record.turnIndex = item.turnIndex;
  if (conversationTitle) record.conversationTitle = conversationTitle;
  return record;
}

/** A stored record shown again in a reopened chat: its state, never its undo. */
export function itemFromRecord(record: StoredProposal): ProposalItem {
  const item: ProposalItem = {
    kind: itemKindOf(record.kind),
    id: record.id,
    proposal: record.payload,
    state: record.state as ProposalState,
    at: record.at,
  };
  if (record.error !== undefined) item.error = record.error;
  if (record.turnIndex !== undefined) item.turnIndex = record.turnIndex;
  return item;
}
