// The records between the interface and the AI runtime (and the host's status record) come from the
// protocol package; what the interface adds is how it reads them.
import type { ProposalEventType, RuntimeEvent } from "@varnel/protocol";

export type {
  Capability,
  ChatEvent,
  ConversationHistory,
  ConversationStats,
  ConversationSummary,
  DataFolderKind,
  HistoryItem,
  HistoryMessage,
  HistoryToolCall,
  HostStatus,
  KnowledgeAccess,
  ModelInfo,
  NodeSource,
  Project,
  ProjectFileEntry,
  ProjectFileListing,
  ProjectFilePreview,
  ProjectListing,
  ProposalEvent,
  ProposalEventType,
  ProposalReview,
  ProposalReviewResult,
  ProviderInfo,
  ProviderList,
  ReviewItem,
  ReviewVerdict,
  RuntimeEvent,
  RuntimeMethod,
  RuntimeMethods,
  RuntimeParams,
  RuntimeResult,
  RuntimeStatus,
  SkillDraft,
  SkillEvent,
  SkillRunInput,
  StagedFile,
  StagedFiles,
  ToolInfo,
  ToolSource,
  TurnUsage,
  UsageSummary,
} from "@varnel/protocol";

export const PROPOSAL_EVENT_TYPES = [
  "category/proposed",
  "question/proposed",
  "question/update-proposed",
  "question/delete-proposed",
  "paper/proposed",
  "paper/update-proposed",
] as const satisfies readonly ProposalEventType[];

/** Events of types outside the catalogue are ignored, so consumers match on `type` alone. */
export type RuntimeEventPayload = RuntimeEvent | { type: string; [key: string]: unknown };

// Compile-time only: the list above holds every proposal type of the protocol.
const everyProposalTypeListed: [Exclude<ProposalEventType, (typeof PROPOSAL_EVENT_TYPES)[number]>] extends [
  never,
]
  ? true
  : false = true;
void everyProposalTypeListed;
