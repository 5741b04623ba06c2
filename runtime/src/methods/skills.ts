// Methods for skills and tools.
import { requestKey } from "../pi/credentials";
import { loadEngine } from "../pi/engine";
import { defaultModel, findUsableModel } from "../pi/models";
import { badRequest, notConfigured } from "../protocol/errors";
import { emitEvent } from "../protocol/events";
import {
  asParams,
  optionalRecord,
  optionalString,
  requireBoolean,
  requireId,
  requireString,
} from "../protocol/params";
import { CAPABILITIES, findCapability } from "../skills/capabilities";
import { cancelSkill, isSkillRunning, readSkillOptions, runSkillJob } from "../skills/run";
import { ALL_TOOLS, listToolInfo } from "../tools/catalog";
import { setToolSwitch } from "../tools/switches";

const MAX_SKILL_TEXT = 2_000_000;

export function listCapabilities() {
  return { capabilities: CAPABILITIES };
}

export async function runSkill(raw: unknown) {
  const params = asParams(raw);
  const runId = requireId(params, "runId");
  const capability = findCapability(requireString(params, "capabilityId"));
  if (!capability) throw badRequest("未知的技能");
  const input = optionalRecord(params, "input") ?? {};
  const text = requireString(input, "text");
  if (text.length > MAX_SKILL_TEXT) throw badRequest("文本过长（最多 200 万字）");
  const documentName = optionalString(input, "documentName")?.trim() || "粘贴内容";
  const rawOptions = optionalRecord(input, "options");
  if (isSkillRunning(runId)) throw badRequest("这个运行 id 已在运行");
  const engine = await loadEngine();
  const requested = optionalString(rawOptions ?? {}, "model");
  const model = requested ? await findUsableModel(engine, requested) : await defaultModel(engine);
  if (!model) {
    if (requested && (await defaultModel(engine))) throw badRequest(`模型 ${requested} 不可用`);
    throw notConfigured();
  }
  void runSkillJob({
    engine,
    model,
    apiKey: await requestKey(engine, model.provider),
    runId,
    capability,
    input: { documentName, text, options: readSkillOptions(rawOptions) },
    emit: emitEvent,
  });
  return { accepted: true };
}

export function skillCancel(raw: unknown) {
  return { cancelled: cancelSkill(requireString(asParams(raw), "runId")) };
}

export async function listTools() {
  return { tools: await listToolInfo(await loadEngine()) };
}

export async function setToolEnabled(raw: unknown) {
  const params = asParams(raw);
  const name = requireString(params, "name");
  const enabled = requireBoolean(params, "enabled");
  if (!ALL_TOOLS.some((tool) => tool.name === name)) throw badRequest(`未知的工具：${name}`);
  await setToolSwitch(name, enabled);
  return { name, enabled };
}
