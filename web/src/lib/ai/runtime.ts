// One operation per AI runtime method, each sent through the host command `ai_request`.
import { runtimeBridge } from "./bridge";
import { toAiRuntimeError } from "./errors";
import type {
  Capability,
  ConversationHistory,
  ConversationSummary,
  DataFolderKind,
  HostStatus,
  KnowledgeAccess,
  ProposalReviewResult,
  ReviewItem,
  RuntimeStatus,
  SkillRunInput,
  StagedFiles,
  ToolInfo,
} from "./types";

/** Invokes one host command; every rejection becomes an AiRuntimeError. */
export async function invokeHost(command: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await runtimeBridge().invoke(command, args ?? {});
  } catch (error) {
    throw toAiRuntimeError(error);
  }
}

/** Calls one runtime method; a method without parameters sends `params` null. */
export function callRuntime<T = unknown>(
  method: string,
  params?: Record<string, unknown> | null,
): Promise<T> {
  return invokeHost("ai_request", { method, params: params ?? null }) as Promise<T>;
}

async function field<T>(method: string, params: Record<string, unknown> | null, key: string): Promise<T> {
  const result = await callRuntime<Record<string, unknown> | null>(method, params);
  return (result as Record<string, unknown> | null)?.[key] as T;
}

async function ignored(method: string, params: Record<string, unknown> | null): Promise<void> {
  await callRuntime(method, params);
}

// Host commands of the AI runtime.
export function getHostStatus(): Promise<HostStatus> {
  return invokeHost("ai_host_status") as Promise<HostStatus>;
}
export async function openDataFolder(kind: DataFolderKind): Promise<void> {
  await invokeHost("ai_open_data_folder", { kind });
}
export function restartRuntime(): Promise<HostStatus> {
  return invokeHost("ai_restart") as Promise<HostStatus>;
}

// Status and skills.
export function status(): Promise<RuntimeStatus> {
  return callRuntime<RuntimeStatus>("status", null);
}
export function listCapabilities(): Promise<Capability[]> {
  return field("listCapabilities", null, "capabilities");
}
export function runSkill(params: {
  runId: string;
  capabilityId: string;
  input: SkillRunInput;
}): Promise<void> {
  return ignored("runSkill", { runId: params.runId, capabilityId: params.capabilityId, input: params.input });
}
export function skillCancel(runId: string): Promise<boolean> {
  return field("skillCancel", { runId }, "cancelled");
}

// Chat.
export function chat(params: {
  chatId: string;
  message: string;
  projectId?: string;
  knowledge?: KnowledgeAccess;
}): Promise<void> {
  const sent: Record<string, unknown> = { chatId: params.chatId, message: params.message };
  if (params.projectId !== undefined) sent.projectId = params.projectId;
  if (params.knowledge !== undefined) sent.knowledge = params.knowledge;
  return ignored("chat", sent);
}
export function chatCancel(chatId: string): Promise<boolean> {
  return field("chatCancel", { chatId }, "cancelled");
}

// Providers, models and credentials.
export function listProviders<T = unknown>(): Promise<T> {
  return callRuntime<T>("listProviders", null);
}
export function listModels<T = unknown>(provider: string): Promise<T> {
  return field("listModels", { provider }, "models");
}
export function refreshModels<T = unknown>(provider: string): Promise<T> {
  return callRuntime<T>("refreshModels", { provider });
}
export function setCredential<T = unknown>(record: Record<string, unknown>): Promise<T> {
  return field("setCredential", record, "available");
}
export function clearCredential<T = unknown>(provider: string): Promise<T> {
  return field("clearCredential", { provider }, "cleared");
}
export function setDefaultModel(record: Record<string, unknown>): Promise<void> {
  return ignored("setDefaultModel", record);
}
export function usageSummary<T = unknown>(): Promise<T> {
  return callRuntime<T>("usageSummary", null);
}

// Tools.
export function listTools(): Promise<ToolInfo[]> {
  return field("listTools", null, "tools");
}
export function setToolEnabled(name: string, enabled: boolean): Promise<void> {
  return ignored("setToolEnabled", { name, enabled });
}

// Projects and their files.
export function listProjects<T = unknown>(): Promise<T> {
  return callRuntime<T>("listProjects", null);
}
export function createProject<T = unknown>(record: Record<string, unknown>): Promise<T> {
  return field("createProject", record, "project");
}
export function updateProject<T = unknown>(record: Record<string, unknown>): Promise<T> {
  return field("updateProject", record, "project");
}
export function deleteProject<T = unknown>(id: string): Promise<T> {
  return callRuntime<T>("deleteProject", { id });
}
export function setProjectArchived<T = unknown>(id: string, archived: boolean): Promise<T> {
  return field("setProjectArchived", { id, archived }, "project");
}
/** The root folder (empty path) sends `projectId` alone. */
export function listProjectFiles<T = unknown>(projectId: string, path = ""): Promise<T> {
  return callRuntime<T>("listProjectFiles", path === "" ? { projectId } : { projectId, path });
}
export function previewProjectFile<T = unknown>(projectId: string, path: string): Promise<T> {
  return callRuntime<T>("previewProjectFile", { projectId, path });
}
export function openProjectFolder<T = unknown>(projectId: string): Promise<T> {
  return callRuntime<T>("openProjectFolder", { projectId });
}
export function stageChatFiles(params: { projectId?: string; paths: string[] }): Promise<StagedFiles> {
  const sent: Record<string, unknown> = { paths: params.paths };
  if (params.projectId !== undefined) sent.projectId = params.projectId;
  return callRuntime<StagedFiles>("stageChatFiles", sent);
}

// Conversations.
export function listConversations(): Promise<ConversationSummary[]> {
  return field("listConversations", null, "conversations");
}
export function openConversation(id: string): Promise<ConversationHistory> {
  return callRuntime<ConversationHistory>("openConversation", { id });
}
export function deleteConversation(id: string): Promise<boolean> {
  return field("deleteConversation", { id }, "deleted");
}
export function setConversationArchived(id: string, archived: boolean): Promise<void> {
  return ignored("setConversationArchived", { id, archived });
}

// Review.
export function reviewProposals(proposals: ReviewItem[]): Promise<ProposalReviewResult> {
  return callRuntime<ProposalReviewResult>("reviewProposals", { proposals });
}
