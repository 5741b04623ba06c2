// Every method the runtime answers, by name.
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

export function methodTable(): MethodTable {
  return {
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
  };
}
