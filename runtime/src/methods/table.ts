// Every method the runtime answers, by name, each checked against the protocol's method map.
import type { RuntimeMethod, RuntimeResult } from "@varnel/protocol";
import type { MethodTable } from "../protocol/server";
import {
  chat,
  chatCancel,
  deleteConversation,
  listConversations,
  openConversation,
  setConversationArchived,
} from "./chat";
import {
  createProject,
  deleteProject,
  listProjectFiles,
  listProjects,
  openProjectFolder,
  previewProjectFile,
  setProjectArchived,
  stageChatFiles,
  updateProject,
} from "./projects";
import {
  clearProviderCredential,
  listModels,
  listProviders,
  refreshModels,
  setCredential,
  setDefaultModel,
  status,
} from "./providers";
import { reviewProposals } from "./review";
import { listCapabilities, listTools, runSkill, setToolEnabled, skillCancel } from "./skills";
import { usageSummary } from "./usage";

/** One handler per method of the protocol, answering that method's result. */
type Handlers = { [M in RuntimeMethod]: (params: unknown) => RuntimeResult<M> | Promise<RuntimeResult<M>> };

export function methodTable(): MethodTable {
  const handlers = {
    status,
    listProviders,
    listModels,
    refreshModels,
    setCredential,
    clearCredential: clearProviderCredential,
    setDefaultModel,
    chat,
    chatCancel,
    listConversations,
    openConversation,
    deleteConversation,
    setConversationArchived,
    listCapabilities,
    runSkill,
    skillCancel,
    listTools,
    setToolEnabled,
    listProjects,
    createProject,
    updateProject,
    deleteProject,
    setProjectArchived,
    listProjectFiles,
    previewProjectFile,
    openProjectFolder,
    stageChatFiles,
    usageSummary,
    reviewProposals,
  } satisfies Handlers;
  return handlers;
}
