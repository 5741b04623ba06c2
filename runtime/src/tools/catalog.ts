// Every tool the model may be offered, their listing for the tools centre, and the Pi agent
// tools built for one chat from the switches and the chat's context.
import { storedCredentialType } from "../pi/credentials";
import type { AgentTool, Engine } from "../pi/types";
import { bankTools } from "./bank-tools";
import { fileTools } from "./file-tools";
import { proposalTools } from "./proposal-tools";
import { skillTriggerTools } from "./skill-trigger";
import { disabledTools } from "./switches";
import type { ToolContext, ToolSpec } from "./types";
import { webSearchTool } from "./web-search";

const MAX_RESULT_CHARS = 60_000;

/** Keeps one tool result from filling the model's context. */
function limitResult(text: string): string {
  if (text.length <= MAX_RESULT_CHARS) return text;
  return `${text.slice(0, MAX_RESULT_CHARS)}\n\n（结果过长，已截断 ${text.length - MAX_RESULT_CHARS} 个字符；请缩小查询范围。）`;
}

export const ALL_TOOLS: ToolSpec[] = [
  ...bankTools,
  ...proposalTools,
  webSearchTool,
  ...fileTools,
  ...skillTriggerTools,
];

export async function listToolInfo(engine: Engine) {
  const disabled = await disabledTools();
  return ALL_TOOLS.map((tool) => {
    const schema = tool.schema(engine.ai.Type) as {
      properties?: Record<string, unknown>;
      required?: string[];
    };
    const required = new Set(schema.required ?? []);
    return {
      name: tool.name,
      title: tool.title,
      description: tool.description,
      source: tool.source,
      effect: tool.effect,
      enabled: !disabled.has(tool.name),
      parameters: Object.keys(schema.properties ?? {}).map((name) => ({
        name,
        required: required.has(name),
      })),
    };
  });
}

/** The tools of one chat: switched on, and needing the bank only when the chat has a token. */
export async function agentToolsFor(
  context: ToolContext,
): Promise<{ tools: AgentTool[]; specs: Map<string, ToolSpec> }> {
  const disabled = await disabledTools();
  const specs = new Map<string, ToolSpec>();
  const tools: AgentTool[] = [];
  for (const spec of ALL_TOOLS) {
    if (disabled.has(spec.name)) continue;
    if (spec.needsKnowledge && !context.knowledge) continue;
    // Web search needs the stored DeepSeek key; without it the model is not offered the tool.
    if (spec.source === "web" && !storedCredentialType(context.engine, "deepseek")) continue;
    specs.set(spec.name, spec);
    tools.push({
      name: spec.name,
      label: spec.title,
      description: spec.description,
      parameters: spec.schema(context.engine.ai.Type),
      execute: async (_toolCallId, params, signal) => {
        const text = await spec.execute(context, params as never, signal);
        return { content: [{ type: "text", text: limitResult(text) }], details: {} };
      },
    });
  }
  return { tools, specs };
}
