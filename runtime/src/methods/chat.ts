// Methods for chats and stored conversations.
import {
  allConversations,
  deleteConversationFile,
  newConversation,
  readConversation,
  summarize,
  writeConversation,
} from "../chat/conversations";
import { conversationStats, historyItems } from "../chat/history";
import {
  cancelChat,
  isChatRunning,
  releaseChat,
  reserveChat,
  runChat,
  saveAcceptedMessage,
} from "../chat/run-chat";
import { requestKey } from "../pi/credentials";
import { loadEngine } from "../pi/engine";
import { defaultModel } from "../pi/models";
import { findProject, workingFolder } from "../projects/store";
import { badRequest, notConfigured, RuntimeError } from "../protocol/errors";
import { emitEvent } from "../protocol/events";
import {
  asParams,
  optionalRecord,
  optionalString,
  requireBoolean,
  requireId,
  requireString,
} from "../protocol/params";
import { validKnowledge } from "../tools/bank-client";

const MAX_MESSAGE_CHARS = 200_000;

export async function chat(raw: unknown) {
  const params = asParams(raw);
  const chatId = requireId(params, "chatId");
  const message = requireString(params, "message");
  if (message.length > MAX_MESSAGE_CHARS)
    throw badRequest("消息过长（最多 20 万字），请改用文件或技能处理长文本。");
  const projectId = optionalString(params, "projectId");
  const knowledgeParam = optionalRecord(params, "knowledge");
  const knowledge = validKnowledge(knowledgeParam);
  if (knowledgeParam && !knowledge) throw badRequest("knowledge 需要有效的 baseUrl（http 或 https）与 token");
  const entry = reserveChat(chatId);
  if (!entry) throw badRequest("这个对话正在生成回复，请等它结束或先停止。");
  try {
    const engine = await loadEngine();
    const model = await defaultModel(engine);
    if (!model) throw notConfigured();
    let record = await readConversation(chatId);
    if (!record) {
      if (projectId && !(await findProject(projectId))) throw badRequest("项目不存在，可能已被删除。");
      record = newConversation(chatId, projectId ?? null);
    }
    const job = {
      engine,
      model,
      apiKey: await requestKey(engine, model.provider),
      record,
      message: message.trim(),
      workDir: await workingFolder(record.projectId),
      knowledge,
      emit: emitEvent,
    };
    await saveAcceptedMessage(record, job.message);
    void runChat(job, entry);
    return { accepted: true };
  } catch (error) {
    releaseChat(chatId);
    throw error;
  }
}

export function chatCancel(raw: unknown) {
  const chatId = requireString(asParams(raw), "chatId");
  return { cancelled: cancelChat(chatId) };
}

export async function listConversations() {
  const records = await allConversations();
  return { conversations: records.sort((a, b) => b.updatedAt - a.updatedAt).map(summarize) };
}

async function requireConversation(raw: unknown) {
  const id = requireString(asParams(raw), "id");
  const record = await readConversation(id);
  if (!record) throw new RuntimeError("not_found", "对话不存在，可能已被删除。");
  return record;
}

export async function openConversation(raw: unknown) {
  const record = await requireConversation(raw);
  return { items: historyItems(record), stats: conversationStats(record), projectId: record.projectId };
}

export async function deleteConversation(raw: unknown) {
  const id = requireString(asParams(raw), "id");
  if (isChatRunning(id)) throw badRequest("这个对话正在生成回复，不能删除。");
  return { deleted: await deleteConversationFile(id) };
}

export async function setConversationArchived(raw: unknown) {
  const archived = requireBoolean(asParams(raw), "archived");
  const record = await requireConversation(raw);
  record.archived = archived;
  await writeConversation(record);
  return { id: record.id, archived };
}
