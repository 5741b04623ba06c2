// The texts of the proposal cards: type tag, heading, state label and the apply button, per kind.
import type { ProposalState, StoredKind, TypedProposal } from "./proposal-kinds";

export const CARD_TAGS: Record<StoredKind, string> = {
  category: "分类提议",
  question: "题目提议",
  "question-update": "题目提议",
  "question-delete": "删除提议",
  "paper-update": "试卷修改提议",
  paper: "组卷提议",
};

const DONE: Record<StoredKind, [string, string]> = {
  category: ["已应用", "应用失败"],
  question: ["已保存", "保存失败"],
  "question-update": ["已更新", "更新失败"],
  "question-delete": ["已删除", "删除失败"],
  "paper-update": ["已更新", "更新失败"],
  paper: ["已创建", "创建失败"],
};

export function stateLabel(kind: StoredKind, state: ProposalState): string {
  if (state === "pending") return "待确认";
  if (state === "dismissed") return "已忽略";
  return state === "applied" ? DONE[kind][0] : DONE[kind][1];
}

export function heading(proposal: TypedProposal): string {
  switch (proposal.kind) {
    case "category":
      return proposal.payload.action === "create" ? "建议新建分类" : "建议修改分类";
    case "question":
      return "建议新增题目";
    case "question-update":
      return proposal.payload.content ? "建议修改题目" : "建议修改题目分类";
    case "question-delete":
      return `建议删除 ${proposal.payload.questions.length} 道题`;
    case "paper-update":
      return `${proposal.payload.delete === true ? "建议删除试卷" : "建议修改试卷"}「${proposal.payload.title}」`;
    case "paper": {
      const { paper, questions } = proposal.payload;
      const facts = [`${questions.length} 道题`];
      if (paper.timeLimit) facts.push(`限时 ${paper.timeLimit} 分钟`);
      if (paper.totalScore) facts.push(`总分 ${paper.totalScore}`);
      return `建议组卷 · ${facts.join(" · ")}`;
    }
  }
}

/** Whether the apply is destructive and asks once more first. */
export function confirmsFirst(proposal: TypedProposal): boolean {
  return (
    proposal.kind === "question-delete" ||
    (proposal.kind === "paper-update" && proposal.payload.delete === true)
  );
}

export function applyLabel(proposal: TypedProposal, state: ProposalState, busy: boolean): string {
  if (busy) {
    if (confirmsFirst(proposal)) return "删除中…";
    if (proposal.kind === "category") return "应用中…";
    if (proposal.kind === "paper") return "创建中…";
    return "保存中…";
  }
  if (state === "failed") return "重试";
  if (confirmsFirst(proposal)) return "确认删除…";
  if (proposal.kind === "paper-update") return "应用结构";
  if (proposal.kind === "paper") return `创建试卷（${proposal.payload.questions.length} 题）`;
  return "应用";
}

export function confirmation(proposal: TypedProposal): { title: string; text: string } | null {
  if (proposal.kind === "question-delete") {
    return {
      title: `删除这 ${proposal.payload.questions.length} 道题？`,
      text: "删除后不会进入回收站，题目及其试卷引用会一并移除。请确认不是误删。",
    };
  }
  if (proposal.kind === "paper-update" && proposal.payload.delete === true) {
    return {
      title: `删除试卷「${proposal.payload.title}」？`,
      text: "题目本身不会被删除，但这份试卷会消失。操作不可撤销。",
    };
  }
  return null;
}

export const APPLY_NOTES: Partial<Record<StoredKind, string>> = {
  category: "模型不会直接改题库，点「应用」后才写入",
  question: "模型不会直接写题库，点「应用」后才保存",
  paper: "模型不会直接建卷，点按钮后才写入",
};

export const APPLIED_LINKS: Partial<Record<StoredKind, { text: string; to: string }>> = {
  category: { text: "去分类页查看", to: "/q/categories" },
  question: { text: "去题库查看", to: "/q/questions" },
  paper: { text: "去试卷列表查看", to: "/q/papers" },
};
