// Each conversation's recent skill runs with their drafts, kept in browser storage so drafts not yet
// saved survive a restart. Bounded: the 3 runs written last per conversation, and the 20 conversations
// whose last run was written most recently.
import type { SkillRunItem, TranscriptItem } from "../transcript/transcript";
import { type DraftReview, reviewOf } from "./draft-record";

export const DRAFTS_KEY = "varnel.desktop.skillDrafts";
export const RUNS_PER_CONVERSATION = 3;
export const CONVERSATIONS_KEPT = 20;

export type StoredRun = DraftReview & {
  runId: string;
  capabilityId: string;
  documentName: string;
  savedAt: number;
};

export type DraftStore = { version: 2; byConversation: Record<string, StoredRun[]> };

/** The part of the Web Storage interface the store uses. */
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readRun(value: unknown): StoredRun | null {
  if (
    !isRecord(value) ||
    typeof value.runId !== "string" ||
    typeof value.documentName !== "string" ||
    !Array.isArray(value.drafts)
  ) {
    return null;
  }
  return {
    ...reviewOf(value),
    runId: value.runId,
    capabilityId: typeof value.capabilityId === "string" ? value.capabilityId : "",
    documentName: value.documentName,
    savedAt: typeof value.savedAt === "number" ? value.savedAt : 0,
  };
}

const emptyStore = (): DraftStore => ({ version: 2, byConversation: {} });

/** Unreadable storage or a malformed value is an empty store; unreadable runs are skipped. */
export function readDraftStore(storage: KeyValueStorage | undefined): DraftStore {
  let parsed: unknown;
  try {
    const raw = storage?.getItem(DRAFTS_KEY);
    if (!raw) return emptyStore();
    parsed = JSON.parse(raw);
  } catch {
    return emptyStore();
  }
  const store = emptyStore();
  if (!isRecord(parsed) || !isRecord(parsed.byConversation)) return store;
  for (const [conversationId, list] of Object.entries(parsed.byConversation)) {
    if (!Array.isArray(list)) continue;
    const runs = list.map(readRun).filter((run): run is StoredRun => run !== null);
    if (runs.length > 0) store.byConversation[conversationId] = runs;
  }
  return store;
}

/** The browser's local storage, or undefined where there is none or it is denied. */
export function draftStorage(): KeyValueStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

const lastSavedAt = (runs: StoredRun[]): number => runs.at(-1)?.savedAt ?? 0;

/** Writes a run's drafts under its conversation; a run without drafts is not written. Failures are ignored. */
export function storeRunDrafts(
  storage: KeyValueStorage | undefined,
  conversationId: string,
  run: SkillRunItem,
  now: number = Date.now(),
): void {
  const review = reviewOf(run);
  if (!storage || review.drafts.length === 0) return;
  const store = readDraftStore(storage);
  const record: StoredRun = {
    runId: run.runId,
    capabilityId: run.capabilityId,
    documentName: run.documentName,
    savedAt: now,
    ...review,
  };
  const others = (store.byConversation[conversationId] ?? []).filter((kept) => kept.runId !== run.runId);
  store.byConversation[conversationId] = [...others, record].slice(-RUNS_PER_CONVERSATION);
  const entries = Object.entries(store.byConversation);
  if (entries.length > CONVERSATIONS_KEPT) {
    entries.sort(([, a], [, b]) => lastSavedAt(b) - lastSavedAt(a));
    store.byConversation = Object.fromEntries(entries.slice(0, CONVERSATIONS_KEPT));
  }
  try {
    storage.setItem(DRAFTS_KEY, JSON.stringify(store));
  } catch {
    // A full or denied storage only loses the local copy.
  }
}

/** A run as the transcript shows it after being read back from the store. */
export function restoredRun(stored: StoredRun): SkillRunItem {
  return {
    kind: "skill",
    id: `restored-${stored.runId}`,
    runId: stored.runId,
    capabilityId: stored.capabilityId,
    documentName: stored.documentName,
    state: "done",
    preview: "",
    startedAt: stored.savedAt,
    progress: [],
    drafts: stored.drafts,
    edits: stored.edits,
    excluded: stored.excluded,
    saved: stored.saved,
    categoryId: stored.categoryId,
    difficulty: stored.difficulty,
    saving: false,
    restored: true,
    summary: `已从本机草稿恢复（${new Date(stored.savedAt).toLocaleString("zh-CN")}）。`,
  };
}

/** The conversation's stored runs that the transcript does not hold already, as restored runs. */
export function restoredRuns(
  storage: KeyValueStorage | undefined,
  conversationId: string,
  items: readonly TranscriptItem[],
): SkillRunItem[] {
  const present = new Set(items.flatMap((item) => (item.kind === "skill" ? [item.runId] : [])));
  const runs = readDraftStore(storage).byConversation[conversationId] ?? [];
  return runs.filter((run) => !present.has(run.runId)).map(restoredRun);
}
