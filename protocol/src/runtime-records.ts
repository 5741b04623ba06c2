// Records the AI runtime answers or receives besides the bank's: status, conversations, skills,
// tools, projects and their files, providers and models, usage, and proposal reviews.

export type RuntimeStatus = {
  configured: boolean;
  /** The label of the model a new chat uses, or null when none is usable. */
  model: string | null;
  models: string[];
  configDir: string;
  sessionDir: string;
  sdkVersion: string;
};

export type ConversationSummary = {
  id: string;
  title: string;
  preview: string;
  /** Milliseconds since the Unix epoch. */
  updatedAt: number;
  projectId?: string | null;
  archived?: boolean;
};

export type ConversationStats = {
  /** US dollars on the engine's billing basis. */
  cost: number;
  tokens: { total: number };
  contextPercent: number | null;
  toolCalls: number;
};

export type HistoryMessage = {
  kind: "message";
  role: "user" | "assistant";
  text: string;
  thinking?: string;
  timestamp?: number;
};

export type HistoryToolCall = {
  kind: "tool";
  toolCallId: string;
  toolName: string;
  title?: string;
  /** The call's arguments as JSON text. */
  args?: string;
  result?: string;
  durationMs?: number;
  timestamp?: number;
  isError?: boolean;
};

export type HistoryItem = HistoryMessage | HistoryToolCall;

export type ConversationHistory = {
  items: HistoryItem[];
  stats?: ConversationStats;
  projectId: string | null;
};

export type TurnUsage = { inputTokens?: number; outputTokens?: number; costTotal?: number };

export type StagedFile = { path: string; name: string };
export type StagedFiles = { files: StagedFile[] };

export type Capability = {
  id: string;
  title: string;
  description: string;
  textLabel: string;
  textPlaceholder: string;
  /** "generate" for skills that write new questions from material; anything else reformats. */
  options: string;
  /** "drafts" when the skill yields candidate questions. */
  result: string;
  modelInvocable: boolean;
};

export type SkillRunOptions = {
  model?: string;
  questionTypes?: string[];
  instructions?: string;
  difficulty?: string;
  questionsPerChunk?: number;
  [key: string]: unknown;
};

export type SkillRunInput = { documentName: string; text: string; options: SkillRunOptions };

export type ToolSource = "knowledge" | "web" | "file" | "capability";

export type ToolInfo = {
  name: string;
  title: string;
  description: string;
  source: ToolSource;
  effect: string;
  enabled: boolean;
  parameters: { name: string; required: boolean }[];
};

/** The bank connection handed to a chat so the runtime's bank tools act as the signed-in user. */
export type KnowledgeAccess = { baseUrl: string; token: string };

export type Project = { id: string; name: string; dir: string; archived: boolean; conversationCount: number };

export type ProjectListing = { projects: Project[]; tempDir: string };

export type ProjectFileEntry = { name: string; path: string; kind: "directory" | "file" };

export type ProjectFileListing = { entries: ProjectFileEntry[]; truncated: boolean };

export type ProjectFilePreview = {
  path: string;
  name: string;
  size: number;
  kind: "text" | "document" | "image" | "binary";
  text?: string;
  dataUrl?: string;
  note?: string;
};

export type CredentialType = "api_key" | "oauth";

export type ProviderInfo = {
  id: string;
  name: string;
  configured: boolean;
  apiKey: boolean;
  credentialType: CredentialType | null;
};

export type ProviderList = {
  providers: ProviderInfo[];
  defaultProvider: string | null;
  defaultModel: string | null;
};

export type ModelInfo = { id: string; name: string; reasoning: boolean; contextWindow?: number };

export type UsageTotals = {
  cost: number;
  requests: number;
  conversations: number;
  inputTokens: number;
  outputTokens: number;
  cacheReadTokens: number;
  toolCalls: number;
  cacheWarmCost: number;
};

export type UsageSummary = {
  totals: UsageTotals;
  search: { requests: number; estimatedCostCny: number; pricePerThousandCny: number };
  daily: { date: string; cost: number; requests: number; tokens: number }[];
  models: { provider: string; model: string; cost: number; tokens: number; requests: number }[];
  conversations: {
    id: string;
    title: string;
    cost: number;
    tokens: number;
    requests: number;
    updatedAt: number;
  }[];
};

export type ReviewItem = { id: string; kind: string; summary: string; detail?: string };

export type ReviewVerdict = "approve" | "ignore" | "uncertain";

export type ProposalReview = { id: string; verdict: ReviewVerdict; reasons: string[]; riskFlags?: string[] };

export type ProposalReviewResult = { reviews: ProposalReview[]; model: string };
