// One operation per AI runtime method, each sent through the host command `ai_request`.
import { requireDesktopBridge } from "../host-bridge";
import { toAiRuntimeError } from "./errors";
import type {
  Capability,
  ConversationHistory,
  ConversationSummary,
  DataFolderKind,
  HostStatus,
  KnowledgeAccess,
  ModelInfo,
  Project,
  ProjectFileListing,
  ProjectFilePreview,
  ProjectListing,
  ProposalReviewResult,
  ProviderList,
  ReviewItem,
  RuntimeMethod,
  RuntimeParams,
  RuntimeResult,
  RuntimeStatus,
  SkillRunInput,
  StagedFiles,
  ToolInfo,
  UsageSummary,
} from "./types";

/** Invokes one host command; every rejection becomes an AiRuntimeError. */
export async function invokeHost(command: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireDesktopBridge().invoke(command, args ?? {});
  } catch (error) {
    throw toAiRuntimeError(error);
  }
}

/** Calls one runtime method; a method without parameters sends `params` null. */
export function callRuntime<M extends RuntimeMethod>(
  method: M,
  params: RuntimeParams<M>,
): Promise<RuntimeResult<M>> {
  return invokeHost("ai_request", { method, params: params ?? null }) as Promise<RuntimeResult<M>>;
}

/** One member of a method's result; a result that is not a record gives undefined. */
async function field<M extends RuntimeMethod, K extends keyof RuntimeResult<M>>(
  method: M,
  params: RuntimeParams<M>,
  key: K,
): Promise<RuntimeResult<M>[K]> {
  const result: unknown = await callRuntime(method, params);
  return (
    typeof result === "object" && result !== null ? (result as RuntimeResult<M>)[key] : undefined
  ) as RuntimeResult<M>[K];
}

async function ignored<M extends RuntimeMethod>(method: M, params: RuntimeParams<M>): Promise<void> {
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
  return callRuntime("status", null);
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
  const sent: RuntimeParams<"chat"> = { chatId: params.chatId, message: params.message };
  if (params.projectId !== undefined) sent.projectId = params.projectId;
  if (params.knowledge !== undefined) sent.knowledge = params.knowledge;
  return ignored("chat", sent);
}
export function chatCancel(chatId: string): Promise<boolean> {
  return field("chatCancel", { chatId }, "cancelled");
}

// Providers, models and credentials.
export function listProviders(): Promise<ProviderList> {
  return callRuntime("listProviders", null);
}
export function listModels(provider: string): Promise<ModelInfo[]> {
  return field("listModels", { provider }, "models");
}
export function refreshModels(provider: string): Promise<RuntimeResult<"refreshModels">> {
  return callRuntime("refreshModels", { provider });
}
export function setCredential(record: RuntimeParams<"setCredential">): Promise<ModelInfo[]> {
  return field("setCredential", record, "available");
}
export function clearCredential(provider: string): Promise<boolean> {
  return field("clearCredential", { provider }, "cleared");
}
export function setDefaultModel(record: RuntimeParams<"setDefaultModel">): Promise<void> {
  return ignored("setDefaultModel", record);
}
export function usageSummary(): Promise<UsageSummary> {
  return callRuntime("usageSummary", null);
}

// Tools.
export function listTools(): Promise<ToolInfo[]> {
  return field("listTools", null, "tools");
}
export function setToolEnabled(name: string, enabled: boolean): Promise<void> {
  return ignored("setToolEnabled", { name, enabled });
}

// Projects and their files.
export function listProjects(): Promise<ProjectListing> {
  return callRuntime("listProjects", null);
}
export function createProject(record: RuntimeParams<"createProject">): Promise<Project> {
  return field("createProject", record, "project");
}
export function updateProject(record: RuntimeParams<"updateProject">): Promise<Project> {
  return field("updateProject", record, "project");
}
export function deleteProject(id: string): Promise<RuntimeResult<"deleteProject">> {
  return callRuntime("deleteProject", { id });
}
export function setProjectArchived(id: string, archived: boolean): Promise<Project> {
  return field("setProjectArchived", { id, archived }, "project");
}
/** The root folder (empty path) sends `projectId` alone. */
export function listProjectFiles(projectId: string, path = ""): Promise<ProjectFileListing> {
  return callRuntime("listProjectFiles", path === "" ? { projectId } : { projectId, path });
}
export function previewProjectFile(projectId: string, path: string): Promise<ProjectFilePreview> {
  return callRuntime("previewProjectFile", { projectId, path });
}
export function openProjectFolder(projectId: string): Promise<RuntimeResult<"openProjectFolder">> {
  return callRuntime("openProjectFolder", { projectId });
}
export function stageChatFiles(params: { projectId?: string; paths: string[] }): Promise<StagedFiles> {
  const sent: RuntimeParams<"stageChatFiles"> = { paths: params.paths };
  if (params.projectId !== undefined) sent.projectId = params.projectId;
  return callRuntime("stageChatFiles", sent);
}

// Conversations.
export function listConversations(): Promise<ConversationSummary[]> {
  return field("listConversations", null, "conversations");
}
export function openConversation(id: string): Promise<ConversationHistory> {
  return callRuntime("openConversation", { id });
}
export function deleteConversation(id: string): Promise<boolean> {
  return field("deleteConversation", { id }, "deleted");
}
export function setConversationArchived(id: string, archived: boolean): Promise<void> {
  return ignored("setConversationArchived", { id, archived });
}

// Review.
export function reviewProposals(proposals: ReviewItem[]): Promise<ProposalReviewResult> {
  return callRuntime("reviewProposals", { proposals });
}
