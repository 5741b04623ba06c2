// The proposals of every conversation kept in browser storage, so the inbox and a reopened chat find
// them after a restart. Bounded, because payloads carry images as data URLs: the 20 latest records per
// conversation, and the 20 conversations written to last.
import type { ProposalReview } from "@varnel/protocol";
import { isStoredKind, type ProposalState, type StoredKind } from "./proposal-kinds";
import type { UndoAction } from "./undo-action";

export const STORE_KEY = "varnel.desktop.proposals";
export const RECORDS_PER_CONVERSATION = 20;
export const CONVERSATIONS_KEPT = 20;

export type AiReview = Omit<ProposalReview, "id">;

export type StoredProposal = {
  id: string;
  kind: StoredKind;
  payload: Record<string, unknown>;
  state: ProposalState;
  at: number;
  error?: string;
  turnIndex?: number;
  conversationTitle?: string;
  undo?: UndoAction;
  aiReview?: AiReview;
};

export type ProposalStore = { version: 1; byConversation: Record<string, StoredProposal[]> };

/** The part of the Web Storage interface the store uses. */
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

const STATES: readonly string[] = ["pending", "applied", "dismissed", "failed"];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readRecord(value: unknown): StoredProposal | null {
  if (
    !isRecord(value) ||
    typeof value.id !== "string" ||
    !isStoredKind(value.kind) ||
    !isRecord(value.payload)
  ) {
    return null;
  }
  const record = { ...value } as StoredProposal;
  if (!STATES.includes(record.state)) record.state = "pending";
  if (typeof record.at !== "number") record.at = 0;
  return record;
}

export function emptyStore(): ProposalStore {
  return { version: 1, byConversation: {} };
}

/** Unreadable storage, a missing value or a malformed one is an empty store; bad records are skipped. */
export function readStore(storage: KeyValueStorage | undefined): ProposalStore {
  let parsed: unknown;
  try {
    const raw = storage?.getItem(STORE_KEY);
    if (!raw) return emptyStore();
    parsed = JSON.parse(raw);
  } catch {
    return emptyStore();
  }
  if (!isRecord(parsed) || !isRecord(parsed.byConversation)) return emptyStore();
  const store = emptyStore();
  for (const [conversationId, list] of Object.entries(parsed.byConversation)) {
    if (!Array.isArray(list)) continue;
    const records = list.map(readRecord).filter((record): record is StoredProposal => record !== null);
    if (records.length > 0) store.byConversation[conversationId] = records;
  }
  return store;
}

function latestAt(records: StoredProposal[]): number {
  return records.at(-1)?.at ?? 0;
}

/** The record moved to the end of its conversation's list, then both limits applied. */
export function withRecord(
  store: ProposalStore,
  conversationId: string,
  record: StoredProposal,
): ProposalStore {
  const byConversation = { ...store.byConversation };
  const list = (byConversation[conversationId] ?? []).filter((existing) => existing.id !== record.id);
  list.push(record);
  byConversation[conversationId] = list.slice(-RECORDS_PER_CONVERSATION);
  const ids = Object.keys(byConversation);
  if (ids.length > CONVERSATIONS_KEPT) {
    const kept = new Set(
      ids
        .sort((a, b) => latestAt(byConversation[b] ?? []) - latestAt(byConversation[a] ?? []))
        .slice(0, CONVERSATIONS_KEPT),
    );
    for (const id of Object.keys(byConversation)) if (!kept.has(id)) delete byConversation[id];
  }
  return { version: 1, byConversation };
}

/** Reads afresh, stores, writes back; storage failures are ignored (the later write of a record wins). */
export function storeProposal(
  storage: KeyValueStorage | undefined,
  conversationId: string,
  record: StoredProposal,
): void {
  try {
    const next = withRecord(readStore(storage), conversationId, record);
    storage?.setItem(STORE_KEY, JSON.stringify(next));
  } catch {
    // full or unavailable storage: the card still shows, it is just not kept
  }
}

/** The window's local storage, or nothing where it cannot be reached. */
export function browserStorage(): KeyValueStorage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}
