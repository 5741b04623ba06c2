// The skills the runtime offers. Both turn text into candidate questions for review.
import type { Capability } from "@varnel/protocol";

export type { Capability };

export const CAPABILITIES: Capability[] = [
  {
    id: "format_questions",
    title: "格式化题目",
    description: "把粘贴或导入的现成题目整理成结构化候选题（题型、选项、答案、解析），逐题确认后保存。",
    textLabel: "题目文本",
    textPlaceholder: "粘贴要整理的题目，例如：\n1. 中国的首都是（ ）\nA. 上海 B. 北京",
    options: "format",
    result: "drafts",
    modelInvocable: true,
  },
  {
    id: "generate_questions",
    title: "根据资料出题",
    description: "阅读参考资料（教材段落、讲义、笔记），按要求编写新的候选题，逐题确认后保存。",
    textLabel: "参考资料",
    textPlaceholder: "粘贴教材段落、讲义或笔记，模型会据此出题",
    options: "generate",
    result: "drafts",
    modelInvocable: false,
  },
];

export const findCapability = (id: string): Capability | undefined =>
  CAPABILITIES.find((capability) => capability.id === id);
