// The six kinds of proposal, as the transcript names them and as the local store names them, with the
// labels every list and bar uses.
import type {
  CategoryProposal,
  PaperProposal,
  PaperUpdateProposal,
  QuestionDeleteProposal,
  QuestionProposal,
  QuestionUpdateProposal,
} from "@varnel/protocol";

export const STORED_KINDS = [
  "category",
  "question",
  "question-update",
  "question-delete",
  "paper-update",
  "paper",
] as const;
export type StoredKind = (typeof STORED_KINDS)[number];

export type ItemKind = `${StoredKind}-proposal`;

export type PayloadOf = {
  category: CategoryProposal;
  question: QuestionProposal;
  "question-update": QuestionUpdateProposal;
  "question-delete": QuestionDeleteProposal;
  "paper-update": PaperUpdateProposal;
  paper: PaperProposal;
};

/** A payload together with its kind, so a switch on `kind` narrows the payload. */
export type TypedProposal = { [K in StoredKind]: { kind: K; payload: PayloadOf[K] } }[StoredKind];

export type ProposalState = "pending" | "applied" | "dismissed" | "failed";

/** Labels of the bulk bars, the inbox lines and the AI review's `kind`. */
export const KIND_LABELS: Record<StoredKind, string> = {
  category: "分类",
  question: "题目",
  "question-update": "题目修改",
  "question-delete": "删除题目",
  "paper-update": "试卷结构",
  paper: "组卷",
};

export function isStoredKind(value: unknown): value is StoredKind {
  return typeof value === "string" && (STORED_KINDS as readonly string[]).includes(value);
}

export function storedKindOf(itemKind: string): StoredKind | null {
  const kind = itemKind.endsWith("-proposal") ? itemKind.slice(0, -"-proposal".length) : "";
  return isStoredKind(kind) ? kind : null;
}

export function itemKindOf(kind: StoredKind): ItemKind {
  return `${kind}-proposal`;
}

export function isOpen(state: ProposalState): boolean {
  return state === "pending" || state === "failed";
}
