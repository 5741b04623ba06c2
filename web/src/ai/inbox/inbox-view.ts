// The inbox's view of the proposal store: one group per conversation, the filters, the review counts,
// and what the AI review sends and stores. No React here.
import type { ProposalReviewResult, ReviewItem, ReviewVerdict } from "@varnel/protocol";
import { isOpen, KIND_LABELS, type StoredKind } from "../proposals/proposal-kinds";
import type { ProposalStore, StoredProposal } from "../proposals/proposal-store";

export type StateFilter = "open" | "done" | "all";
export type KindFilter = "all" | "question" | "question-update" | "category" | "paper";

export type InboxFilters = { state: StateFilter; kind: KindFilter; conversation: string };
export const DEFAULT_FILTERS: InboxFilters = { state: "open", kind: "all", conversation: "" };

export const KIND_CHOICES: { value: KindFilter; label: string }[] = [
  { value: "all", label: "全部类型" },
  { value: "question", label: "题目" },
  { value: "question-update", label: "题目修改" },
  { value: "category", label: "分类" },
  { value: "paper", label: "组卷" },
];

export const UNTITLED = "未命名会话";

export type InboxGroup = { conversationId: string; title: string; items: StoredProposal[] };

function newest(items: StoredProposal[]): number {
  return Math.max(...items.map((item) => item.at));
}

function matches(item: StoredProposal, filters: InboxFilters): boolean {
  if (filters.state === "open" && !isOpen(item.state)) return false;
  if (filters.state === "done" && isOpen(item.state)) return false;
  return filters.kind === "all" || item.kind === filters.kind;
}

/** Every conversation with its title, newest group first; `titles` is the conversations store. */
export function allGroups(store: ProposalStore, titles: ReadonlyMap<string, string>): InboxGroup[] {
  return Object.entries(store.byConversation)
    .filter(([, items]) => items.length > 0)
    .map(([conversationId, items]) => ({
      conversationId,
      title:
        items.find((item) => item.conversationTitle)?.conversationTitle ??
        titles.get(conversationId) ??
        UNTITLED,
      items: [...items].sort((a, b) => a.at - b.at),
    }))
    .sort((a, b) => newest(b.items) - newest(a.items));
}

/** The groups as filtered; groups left empty are hidden. */
export function visibleGroups(groups: InboxGroup[], filters: InboxFilters): InboxGroup[] {
  return groups
    .filter((group) => filters.conversation === "" || group.conversationId === filters.conversation)
    .map((group) => ({ ...group, items: group.items.filter((item) => matches(item, filters)) }))
    .filter((group) => group.items.length > 0);
}

export function openCount(groups: InboxGroup[]): number {
  return groups.reduce((sum, group) => sum + group.items.filter((item) => isOpen(item.state)).length, 0);
}

export type VerdictCounts = Record<ReviewVerdict, number>;

/** Verdicts of the open proposals that carry a review; null when none does. */
export function verdictCounts(groups: InboxGroup[]): VerdictCounts | null {
  const counts: VerdictCounts = { approve: 0, ignore: 0, uncertain: 0 };
  let any = false;
  for (const group of groups) {
    for (const item of group.items) {
      if (!isOpen(item.state) || !item.aiReview) continue;
      counts[item.aiReview.verdict] += 1;
      any = true;
    }
  }
  return any ? counts : null;
}

export const VERDICT_TAGS: Record<ReviewVerdict, string> = {
  approve: "建议同意",
  ignore: "建议忽略",
  uncertain: "需人工看",
};

function cut(text: string, length: number): string {
  return Array.from(text).slice(0, length).join("");
}

type Loose = Record<string, unknown>;
function field(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Loose)[key] : undefined;
}
function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The one-line summary the reviewing model reads. */
export function reviewSummary(kind: StoredKind, payload: Loose): string {
  switch (kind) {
    case "category":
      return `分类：${payload.action === "create" ? "新建" : "修改"}「${textOf(field(payload.after, "name"))}」`;
    case "question":
      return `新增题目：${cut(textOf(field(payload.question, "title")), 120)}`;
    case "question-update":
      return `修改题目：${cut(textOf(payload.title), 120)}`;
    case "question-delete":
      return `删除题目：${Array.isArray(payload.questions) ? payload.questions.length : 0} 道`;
    case "paper-update":
      return `修改试卷：${textOf(payload.title)}`;
    case "paper":
      return `组卷：${textOf(field(payload.paper, "title"))}`;
  }
}

/** Every open proposal in the store, whatever the filters show. */
export function reviewItems(store: ProposalStore): ReviewItem[] {
  const items: ReviewItem[] = [];
  for (const records of Object.values(store.byConversation)) {
    for (const record of records) {
      if (!isOpen(record.state)) continue;
      const item: ReviewItem = {
        id: record.id,
        kind: KIND_LABELS[record.kind],
        summary: reviewSummary(record.kind, record.payload),
      };
      const content = record.kind === "question-update" ? field(record.payload, "content") : undefined;
      if (content) {
        item.detail = JSON.stringify({
          before: field(content, "before"),
          after: field(content, "after"),
          changed: field(content, "changed"),
        });
      }
      items.push(item);
    }
  }
  return items;
}

/** The records to store again with their review; reviews naming unknown ids are left out. */
export function reviewedRecords(
  store: ProposalStore,
  result: ProposalReviewResult,
): { conversationId: string; record: StoredProposal }[] {
  const out: { conversationId: string; record: StoredProposal }[] = [];
  for (const review of result.reviews) {
    for (const [conversationId, records] of Object.entries(store.byConversation)) {
      const record = records.find((candidate) => candidate.id === review.id);
      if (!record) continue;
      const aiReview: StoredProposal["aiReview"] = { verdict: review.verdict, reasons: review.reasons };
      if (review.riskFlags !== undefined) aiReview.riskFlags = review.riskFlags;
      out.push({ conversationId, record: { ...record, aiReview } });
    }
  }
  return out;
}

export type InboxEntry =
  { kind: "single"; record: StoredProposal } | { kind: "batch"; batchId: string; records: StoredProposal[] };

function batchOf(record: StoredProposal): string | null {
  return record.kind === "question" && typeof record.payload.batchId === "string"
    ? record.payload.batchId
    : null;
}

/** New questions sharing a batch id with another shown item form one batch entry, at the first of them. */
export function inboxEntries(items: StoredProposal[]): InboxEntry[] {
  const counts = new Map<string, number>();
  for (const item of items) {
    const batch = batchOf(item);
    if (batch !== null) counts.set(batch, (counts.get(batch) ?? 0) + 1);
  }
  const entries: InboxEntry[] = [];
  const placed = new Map<string, StoredProposal[]>();
  for (const record of items) {
    const batch = batchOf(record);
    if (batch === null || (counts.get(batch) ?? 0) < 2) {
      entries.push({ kind: "single", record });
      continue;
    }
    const existing = placed.get(batch);
    if (existing) existing.push(record);
    else {
      const records = [record];
      placed.set(batch, records);
      entries.push({ kind: "batch", batchId: batch, records });
    }
  }
  return entries;
}
