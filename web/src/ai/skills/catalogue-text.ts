// The texts of the skills and tools panels, from the runtime's capability and tool records.
import type { Capability, ToolInfo } from "@/lib/ai";

export function skillsSummary(capabilities: readonly Capability[]): string {
  const invocable = capabilities.filter((c) => c.modelInvocable).length;
  return `共 ${capabilities.length} 个技能，其中 ${invocable} 个允许模型自动调用。 技能目前由代码定义，暂不支持用户创建；「工具中心」可以关闭模型的自动调用。`;
}

export function skillOutput(capability: Capability): string {
  return capability.result === "drafts" ? "结构化候选题 → 对话里的审核卡片（需你确认保存）" : "文本结果";
}

export type ToolCounts = {
  total: number;
  knowledge: number;
  web: number;
  file: number;
  capability: number;
  enabled: number;
};

export function toolCounts(tools: readonly ToolInfo[]): ToolCounts {
  const count = (source: string) => tools.filter((t) => t.source === source).length;
  return {
    total: tools.length,
    knowledge: count("knowledge"),
    web: count("web"),
    file: count("file"),
    capability: count("capability"),
    enabled: tools.filter((t) => t.enabled).length,
  };
}

const KIND_BADGES: Record<string, string> = { capability: "技能触发", file: "文件工具", web: "联网工具" };

export function toolKindBadge(tool: Pick<ToolInfo, "source">): string {
  return KIND_BADGES[tool.source] ?? "原子工具";
}

/** The facts under a tool's description, label and text, in the order shown. */
export function toolFacts(tool: ToolInfo): { label: string; text: string }[] {
  const facts = [
    {
      label: "结果去向",
      text:
        tool.source === "capability"
          ? "交给你的审核卡片（模型只得到一句摘要，不回灌题目）"
          : "回到模型上下文，供它继续推理",
    },
  ];
  if (tool.source === "knowledge")
    facts.push({
      label: "读写",
      text:
        tool.effect === "propose"
          ? "模型不能直接写入：只生成待确认卡片，你点「应用」后才由客户端写入"
          : "只读查询题库，不写入任何数据",
    });
  if (tool.source === "file") {
    const scope =
      tool.effect === "read"
        ? "只读：读取工作目录内的文件，不修改任何内容"
        : tool.effect === "delete"
          ? "删除工作目录内的文件，不可恢复；只在你明确要求时使用"
          : "直接修改工作目录内的文件，不经过确认卡片";
    facts.push({ label: "作用范围", text: `${scope}，路径不能超出工作目录。` });
  }
  if (tool.source === "web")
    facts.push({
      label: "数据来源",
      text: "DeepSeek Search API（只读）；结果属于外部网页内容，需要引用 URL。",
    });
  return facts;
}

export function toggledText(tool: Pick<ToolInfo, "title" | "source">, enabled: boolean): string {
  if (enabled) return `已允许模型自动调用「${tool.title}」。新开的对话生效。`;
  const manual = tool.source === "capability" ? "你仍然可以在对话里手动使用该技能。" : "";
  return `已关闭「${tool.title}」的自动调用。${manual}`;
}
