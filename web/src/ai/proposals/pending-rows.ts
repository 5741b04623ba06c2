// The pending bar's rows: the open proposals of the transcript, one row per turn and kind.
import type { ProposalItem, TranscriptItem } from "../transcript/transcript";
import { isOpen, type StoredKind, storedKindOf } from "./proposal-kinds";

export const PENDING_LABELS: Record<StoredKind, string> = {
  category: "分类",
  question: "题目",
  "question-update": "题目修改",
  "question-delete": "删除题目",
  "paper-update": "试卷结构",
  paper: "试卷",
};

export type PendingRow = {
  key: string;
  kind: StoredKind;
  ids: string[];
  failed: number;
  /** "分类 共 3 条", or the single item's own title. */
  title: string;
};

type Loose = Record<string, unknown>;
const get = (value: unknown, key: string): unknown =>
  typeof value === "object" && value !== null ? (value as Loose)[key] : undefined;
const str = (value: unknown): string => (typeof value === "string" ? value : "");

function singleTitle(kind: StoredKind, payload: unknown): string {
  switch (kind) {
    case "category":
      return `${get(payload, "action") === "create" ? "新建" : "修改"}「${str(get(get(payload, "after"), "name"))}」`;
    case "question":
      return str(get(get(payload, "question"), "title"));
    case "question-update":
    case "paper-update":
      return str(get(payload, "title"));
    case "question-delete": {
      const questions = get(payload, "questions");
      return `删除 ${Array.isArray(questions) ? questions.length : 0} 道题`;
    }
    case "paper":
      return str(get(get(payload, "paper"), "title"));
  }
}

function isProposalItem(item: TranscriptItem): item is ProposalItem {
  return storedKindOf(item.kind) !== null;
}

export function pendingRows(transcript: readonly TranscriptItem[]): PendingRow[] {
  const rows = new Map<string, { kind: StoredKind; items: ProposalItem[] }>();
  for (const item of transcript) {
    if (!isProposalItem(item) || !isOpen(item.state)) continue;
    const kind = storedKindOf(item.kind) as StoredKind;
    const key = `${item.turnIndex ?? 0}:${kind}`;
    const row = rows.get(key) ?? { kind, items: [] };
    row.items.push(item);
    rows.set(key, row);
  }
  return [...rows.entries()].map(([key, { kind, items }]) => ({
    key,
    kind,
    ids: items.map((item) => item.id),
    failed: items.filter((item) => item.state === "failed").length,
    title:
      items.length > 1
        ? `${PENDING_LABELS[kind]}共 ${items.length} 条`
        : singleTitle(kind, items[0]?.proposal),
  }));
}

export const BULK_LABELS: Record<StoredKind, string> = {
  category: "分类",
  question: "题目",
  "question-update": "题目修改",
  "question-delete": "删除题目",
  "paper-update": "试卷结构",
  paper: "组卷",
};

export type BulkBar = { kind: StoredKind; ids: string[] };

/** A turn's bars: each kind with more than one open proposal; batched new questions and deletions left out. */
export function bulkBars(turnItems: readonly TranscriptItem[]): BulkBar[] {
  const byKind = new Map<StoredKind, string[]>();
  for (const item of turnItems) {
    if (!isProposalItem(item) || !isOpen(item.state)) continue;
    const kind = storedKindOf(item.kind) as StoredKind;
    if (kind === "question-delete") continue;
    if (kind === "question" && typeof get(item.proposal, "batchId") === "string") continue;
    byKind.set(kind, [...(byKind.get(kind) ?? []), item.id]);
  }
  return [...byKind.entries()].filter(([, ids]) => ids.length > 1).map(([kind, ids]) => ({ kind, ids }));
}
