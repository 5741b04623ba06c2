// Every method the runtime answers on its line protocol: the parameters it reads and the result
// it answers. A method without parameters is sent `params` null.
import type {
  Capability,
  ConversationHistory,
  ConversationSummary,
  KnowledgeAccess,
  ModelInfo,
  Project,
  ProjectFileListing,
  ProjectFilePreview,
  ProjectListing,
  ProposalReviewResult,
  ProviderList,
  ReviewItem,
  RuntimeStatus,
  SkillRunInput,
  StagedFiles,
  ToolInfo,
  UsageSummary,
} from "./runtime-records";

type Method<P, R> = { params: P; result: R };

export type RuntimeMethods = {
  status: Method<null, RuntimeStatus>;
  listProviders: Method<null, ProviderList>;
  listModels: Method<{ provider: string }, { models: ModelInfo[] }>;
  refreshModels: Method<{ provider: string }, { models: ModelInfo[]; error?: string }>;
  setCredential: Method<{ provider: string; apiKey: string }, { available: ModelInfo[] }>;
  clearCredential: Method<{ provider: string }, { cleared: boolean }>;
  setDefaultModel: Method<{ provider: string; model: string }, { provider: string; model: string }>;
  chat: Method<
    { chatId: string; message: string; projectId?: string; knowledge?: KnowledgeAccess },
    { accepted: boolean }
  >;
  chatCancel: Method<{ chatId: string }, { cancelled: boolean }>;
  listConversations: Method<null, { conversations: ConversationSummary[] }>;
  openConversation: Method<{ id: string }, ConversationHistory>;
  deleteConversation: Method<{ id: string }, { deleted: boolean }>;
  setConversationArchived: Method<{ id: string; archived: boolean }, { id: string; archived: boolean }>;
  listCapabilities: Method<null, { capabilities: Capability[] }>;
  runSkill: Method<{ runId: string; capabilityId: string; input: SkillRunInput }, { accepted: boolean }>;
  skillCancel: Method<{ runId: string }, { cancelled: boolean }>;
  listTools: Method<null, { tools: ToolInfo[] }>;
  setToolEnabled: Method<{ name: string; enabled: boolean }, { name: string; enabled: boolean }>;
  listProjects: Method<null, ProjectListing>;
  createProject: Method<{ dir: string; name: string }, { project: Project }>;
  updateProject: Method<{ id: string; name?: string; dir?: string }, { project: Project }>;
  deleteProject: Method<{ id: string }, { unassignedConversations: number }>;
  setProjectArchived: Method<{ id: string; archived: boolean }, { project: Project }>;
  listProjectFiles: Method<{ projectId: string; path?: string }, ProjectFileListing>;
  previewProjectFile: Method<{ projectId: string; path: string }, ProjectFilePreview>;
  openProjectFolder: Method<{ projectId: string }, { opened: boolean }>;
  stageChatFiles: Method<{ projectId?: string; paths: string[] }, StagedFiles>;
  usageSummary: Method<null, UsageSummary>;
  reviewProposals: Method<{ proposals: ReviewItem[] }, ProposalReviewResult>;
};

export type RuntimeMethod = keyof RuntimeMethods;
export type RuntimeParams<M extends RuntimeMethod> = RuntimeMethods[M]["params"];
export type RuntimeResult<M extends RuntimeMethod> = RuntimeMethods[M]["result"];
