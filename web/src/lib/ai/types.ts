// Records that cross the boundary between the interface and the AI runtime (and the host's status record).

/** The host's view of the runtime process; keys as the host writes them. */
export type HostStatus = {
  running: boolean;
  pid: number | null;
  node: string | null;
  node_source: NodeSource | null;
  node_version: string | null;
  entry: string | null;
  pi_config_dir: string | null;
};
export type NodeSource = "bundled" | "system" | "override";

export type DataFolderKind = "config" | "session";

export type RuntimeStatus = {
  configured: boolean;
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
  updatedAt: number;
  projectId?: string | null;
  archived?: boolean;
};

export type ConversationStats = {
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
  kind: string;
  toolCallId: string;
  toolName: string;
  title?: string;
  args?: string;
  result?: string;
  durationMs?: number;
  timestamp?: number;
  isError?: boolean;
};

/** Any `kind` other than "message" is a stored tool call. */
export type HistoryItem = HistoryMessage | HistoryToolCall;

export function isHistoryMessage(item: HistoryItem): item is HistoryMessage {
  return item.kind === "message";
}

export type TurnUsage = { inputTokens?: number; outputTokens?: number; costTotal?: number };

export type StagedFile = { path: string; name: string };

export type Capability = {
  id: string;
  title: string;
  description: string;
  textLabel: string;
  textPlaceholder: string;
  options: string;
  result: string;
  modelInvocable: boolean;
};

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

export type ReviewItem = { id: string; kind: string; summary: string; detail?: string };

export type ReviewVerdict = "approve" | "ignore" | "uncertain";

export type ProposalReview = { id: string; verdict: ReviewVerdict; reasons: string[]; riskFlags?: unknown };

export type ConversationHistory = {
  items: HistoryItem[];
  stats?: ConversationStats;
  projectId: string | null;
};

export type ProposalReviewResult = { reviews: ProposalReview[]; model: string };

export type StagedFiles = { files: StagedFile[] };

/** The question-bank connection handed to a chat so the runtime's bank tools act as the signed-in user. */
export type KnowledgeAccess = { baseUrl: string; token: string };

export type SkillRunInput = { documentName: string; text: string; options: Record<string, unknown> };

// Runtime events, the payloads of "ai://event". Proposals and drafts are shaped by their own screens.
export type ChatEvent =
  | { type: "chat/started"; chatId: string; model: string }
  | { type: "chat/delta"; chatId: string; text: string }
  | { type: "chat/thinking"; chatId: string; text: string }
  | { type: "chat/completed"; chatId: string; text?: string; usage?: TurnUsage; stats?: ConversationStats }
  | { type: "chat/cancelled"; chatId: string }
  | { type: "chat/failed"; chatId: string; error: { message: string } }
  | {
      type: "chat/tool-started";
      chatId: string;
      toolCallId: string;
      toolName: string;
      title?: string;
      args?: string;
    }
  | {
      type: "chat/tool-completed";
      chatId: string;
      toolCallId: string;
      ok: boolean;
      result?: string;
      durationMs?: number;
    };

export const PROPOSAL_EVENT_TYPES = [
  "category/proposed",
  "question/proposed",
  "question/update-proposed",
  "question/delete-proposed",
  "paper/proposed",
  "paper/update-proposed",
] as const;
export type ProposalEventType = (typeof PROPOSAL_EVENT_TYPES)[number];
export type ProposalEvent = { type: ProposalEventType; chatId: string; proposal: unknown };

export type SkillEvent =
  | { type: "skill/started"; runId: string; capabilityId: string; categoryId?: string }
  | { type: "skill/progress"; runId: string; message: string; done?: number; total?: number; level?: string }
  | { type: "skill/completed"; runId: string; drafts?: unknown[]; summary: string }
  | { type: "skill/cancelled"; runId: string; drafts?: unknown[]; summary?: string }
  | { type: "skill/failed"; runId: string; error: { message: string } };

export type RuntimeEvent = ChatEvent | ProposalEvent | SkillEvent | { type: "conversation/titled" };

/** Events of types outside the catalogue are ignored, so consumers match on `type` alone. */
export type RuntimeEventPayload = RuntimeEvent | { type: string; [key: string]: unknown };
