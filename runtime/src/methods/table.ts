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
  clearProviderCredential,
  listModels,
  listProviders,
  refreshModels,
  setCredential,
  setDefaultModel,
  status,
} from "./providers";
import { listCapabilities, listTools, runSkill, setToolEnabled, skillCancel } from "./skills";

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
  };
}
