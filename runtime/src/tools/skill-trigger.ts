// Skill triggers: tools through which the model starts a model-invocable skill. The drafts go
// to the user for review; the model only gets a one-line summary.
import { randomBytes } from "node:crypto";
import { CAPABILITIES } from "../skills/capabilities";
import { cancelSkill, runSkillJob } from "../skills/run";
import { defineTool, type ToolSpec } from "./types";

export const skillTriggerTools: ToolSpec[] = CAPABILITIES.filter(
  (capability) => capability.modelInvocable,
).map((capability) =>
  defineTool({
    name: capability.id,
    title: capability.title,
    description: `启动技能「${capability.title}」：${capability.description} 候选题直接交给用户审核，你只会收到一句摘要。`,
    source: "capability",
    effect: "run",
    schema: (T) =>
      T.Object({
        text: T.String({ description: "要处理的完整文本" }),
        documentName: T.Optional(T.String({ description: "来源名称" })),
        instructions: T.Optional(T.String()),
      }),
    async execute(context, args, signal) {
      if (!args.text.trim()) throw new Error("text 不能为空");
      const runId = `run-${Date.now().toString(36)}-${randomBytes(3).toString("hex")}`;
      const job = runSkillJob({
        engine: context.engine,
        model: context.model,
        apiKey: context.apiKey,
        runId,
        capability,
        input: {
          documentName: args.documentName?.trim() || "模型调用",
          text: args.text,
          options: {
            questionsPerChunk: 5,
            ...(args.instructions?.trim() ? { instructions: args.instructions.trim() } : {}),
          },
        },
        emit: context.emit,
      });
      const onAbort = () => cancelSkill(runId);
      signal?.addEventListener("abort", onAbort, { once: true });
      try {
        const outcome = await job;
        if (outcome.state === "failed") throw new Error(`技能运行失败：${outcome.summary}`);
        return `技能「${capability.title}」${outcome.state === "cancelled" ? "已取消" : "已完成"}：${outcome.summary}候选题已交给用户在卡片中审核。`;
      } finally {
        signal?.removeEventListener("abort", onAbort);
      }
    },
  }),
);
