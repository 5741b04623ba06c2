// What the interface says after an apply, and which cached reads it marks stale.
import type { QueryKey } from "@tanstack/react-query";
import { bankKeys } from "@/lib/qapi";
import type { TypedProposal } from "./proposal-kinds";

function cut(text: string, length = 20): string {
  return Array.from(text).slice(0, length).join("");
}

function firstLine(text: string): string {
  return (
    text
      .split(/\r?\n/)
      .find((line) => line.trim() !== "")
      ?.trim() ?? ""
  );
}

export function successText(proposal: TypedProposal): string {
  switch (proposal.kind) {
    case "category":
      return proposal.payload.action === "create"
        ? `已创建分类「${proposal.payload.after.name}」。`
        : `已修改分类「${proposal.payload.after.name}」。`;
    case "question-update":
      return proposal.payload.content
        ? `已修改题目「${cut(proposal.payload.title)}」。`
        : `已更新题目「${cut(proposal.payload.title)}」的分类。`;
    case "question-delete":
      return `已删除 ${proposal.payload.questions.length} 道题。`;
    case "paper-update":
      return proposal.payload.delete === true
        ? `已删除试卷「${proposal.payload.title}」。`
        : `已更新试卷「${proposal.payload.title}」的结构。`;
    case "paper":
      return `已创建试卷「${proposal.payload.paper.title}」（${proposal.payload.questions.length} 道题）。`;
    case "question":
      return `已保存题目「${cut(firstLine(proposal.payload.question.title))}」。`;
  }
}

/** The cache prefixes an apply or undo of this proposal makes stale. */
export function staleKeys(proposal: TypedProposal): QueryKey[] {
  switch (proposal.kind) {
    case "category":
      return [bankKeys.categories()];
    case "paper":
    case "paper-update":
      return [bankKeys.papers(), bankKeys.paper()];
    case "question-update":
      return [bankKeys.questionLists(), bankKeys.question(proposal.payload.questionId)];
    case "question":
    case "question-delete":
      return [bankKeys.questionLists()];
  }
}
