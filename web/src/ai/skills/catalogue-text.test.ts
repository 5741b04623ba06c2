import { describe, expect, it } from "vitest";
import type { Capability, ToolInfo } from "@/lib/ai";
import {
  skillOutput,
  skillsSummary,
  toggledText,
  toolCounts,
  toolFacts,
  toolKindBadge,
} from "./catalogue-text";

const capability = (id: string, modelInvocable: boolean, result = "drafts"): Capability => ({
  id,
  title: id,
  description: "",
  textLabel: "材料",
  textPlaceholder: "",
  options: "generate",
  result,
  modelInvocable,
});
const tool = (source: ToolInfo["source"], effect = "read", enabled = true): ToolInfo => ({
  name: `${source}_${effect}`,
  title: "工具",
  description: "",
  source,
  effect,
  enabled,
  parameters: [],
});

describe("skills", () => {
  it("counts the skills the model may start", () =>
    expect(skillsSummary([capability("a", true), capability("b", false)])).toBe(
      "共 2 个技能，其中 1 个允许模型自动调用。 技能目前由代码定义，暂不支持用户创建；「工具中心」可以关闭模型的自动调用。",
    ));
  it.each([
    ["drafts", "结构化候选题 → 对话里的审核卡片（需你确认保存）"],
    ["text", "文本结果"],
  ])("result %s → %s", (result, text) => expect(skillOutput(capability("a", true, result))).toBe(text));
});

describe("tools", () => {
  it("counts tools by source and enabled", () =>
    expect(
      toolCounts([
        tool("knowledge"),
        tool("knowledge", "propose", false),
        tool("web"),
        tool("file"),
        tool("capability", "run", false),
      ]),
    ).toEqual({ total: 5, knowledge: 2, web: 1, file: 1, capability: 1, enabled: 3 }));

  it.each([
    ["capability", "技能触发"],
    ["file", "文件工具"],
    ["web", "联网工具"],
    ["knowledge", "原子工具"],
  ] as const)("source %s shows %s", (source, badge) => expect(toolKindBadge({ source })).toBe(badge));

  it.each([
    [
      tool("knowledge", "propose"),
      ["结果去向", "读写"],
      "模型不能直接写入：只生成待确认卡片，你点「应用」后才由客户端写入",
    ],
    [tool("knowledge", "read"), ["结果去向", "读写"], "只读查询题库，不写入任何数据"],
    [
      tool("file", "read"),
      ["结果去向", "作用范围"],
      "只读：读取工作目录内的文件，不修改任何内容，路径不能超出工作目录。",
    ],
    [
      tool("file", "delete"),
      ["结果去向", "作用范围"],
      "删除工作目录内的文件，不可恢复；只在你明确要求时使用，路径不能超出工作目录。",
    ],
    [
      tool("file", "write"),
      ["结果去向", "作用范围"],
      "直接修改工作目录内的文件，不经过确认卡片，路径不能超出工作目录。",
    ],
    [
      tool("web"),
      ["结果去向", "数据来源"],
      "DeepSeek Search API（只读）；结果属于外部网页内容，需要引用 URL。",
    ],
    [tool("capability", "run"), ["结果去向"], "交给你的审核卡片（模型只得到一句摘要，不回灌题目）"],
  ])("facts of %j", (t, labels, last) => {
    const facts = toolFacts(t);
    expect(facts.map((f) => f.label)).toEqual(labels);
    expect(facts[facts.length - 1]?.text).toBe(last);
  });

  it.each([
    [tool("web"), true, "已允许模型自动调用「工具」。新开的对话生效。"],
    [tool("web"), false, "已关闭「工具」的自动调用。"],
    [tool("capability"), false, "已关闭「工具」的自动调用。你仍然可以在对话里手动使用该技能。"],
  ])("switching %j to %s", (t, enabled, text) => expect(toggledText(t, enabled)).toBe(text));
});
