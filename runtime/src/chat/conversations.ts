// Conversations on disk: one private JSON file per conversation in the session folder, holding
// Pi's messages plus our summary fields. The knowledge address and token are never stored.
import { readdir, rename, rm, stat } from "node:fs/promises";
import { join } from "node:path";
import type { ConversationSummary } from "@varnel/protocol";
import type { AgentMessage } from "../pi/types";
import { isValidId } from "../protocol/params";
import { runtimePaths } from "../state/paths";
import { readJsonFile, writeJsonFile } from "../state/private-files";

export type ToolCallMeta = { title?: string; durationMs?: number; startedAt?: number };

export type ConversationRecord = {
  version: 1;
  id: string;
  title: string;
  preview: string;
  createdAt: number;
  updatedAt: number;
  projectId: string | null;
  archived: boolean;
  /** Context window of the model last used, for the share in use. */
  contextWindow?: number;
  messages: AgentMessage[];
  toolCalls: Record<string, ToolCallMeta>;
  /** Successful web searches made in this conversation. */
  webSearches: number;
};

export type { ConversationSummary };

const fileOf = (id: string) => join(runtimePaths().sessionDir, `${id}.json`);

export function newConversation(id: string, projectId: string | null): ConversationRecord {
  const now = Date.now();
  return {
    version: 1,
    id,
    title: "新对话",
    preview: "",
    createdAt: now,
    updatedAt: now,
    projectId,
    archived: false,
    messages: [],
    toolCalls: {},
    webSearches: 0,
  };
}

const cache = new Map<string, { mtimeMs: number; record: ConversationRecord }>();

export async function readConversation(id: string): Promise<ConversationRecord | undefined> {
  if (!isValidId(id)) return undefined;
  const path = fileOf(id);
  let mtimeMs: number;
  try {
    mtimeMs = (await stat(path)).mtimeMs;
  } catch {
    return undefined;
  }
  const cached = cache.get(id);
  if (cached && cached.mtimeMs === mtimeMs) return cached.record;
  const record = await readJsonFile<ConversationRecord>(path);
  if (!record || record.id !== id || !Array.isArray(record.messages)) {
    // Keep an unreadable file aside instead of letting a new conversation overwrite it.
    const aside = `${path}.unreadable-${Date.now()}`;
    await rename(path, aside).catch(() => {});
    process.stderr.write(`conversations: ${id} could not be read; kept as ${aside}\n`);
    return undefined;
  }
  record.toolCalls ??= {};
  record.webSearches ??= 0;
  cache.set(id, { mtimeMs, record });
  return record;
}

export async function writeConversation(record: ConversationRecord): Promise<void> {
  await writeJsonFile(fileOf(record.id), record);
  cache.delete(record.id);
}

export async function deleteConversationFile(id: string): Promise<boolean> {
  if (!(await readConversation(id))) return false;
  await rm(fileOf(id), { force: true });
  cache.delete(id);
  return true;
}

export async function allConversations(): Promise<ConversationRecord[]> {
  let names: string[];
  try {
    names = await readdir(runtimePaths().sessionDir);
  } catch {
    return [];
  }
  const records = await Promise.all(
    names.filter((name) => name.endsWith(".json")).map((name) => readConversation(name.slice(0, -5))),
  );
  return records.filter((record): record is ConversationRecord => record !== undefined);
}

export function summarize(record: ConversationRecord): ConversationSummary {
  const summary: ConversationSummary = {
    id: record.id,
    title: record.title,
    preview: record.preview,
    updatedAt: record.updatedAt,
    projectId: record.projectId,
  };
  if (record.archived) summary.archived = true;
  return summary;
}
