// React readers of the two stores; each re-renders only when its store publishes a new snapshot.
import { useSyncExternalStore } from "react";
import { type ConversationsSnapshot, conversationsStore } from "./conversations-store";
import { type ProjectSnapshot, projectStore } from "./project-store";

export function useConversations(): ConversationsSnapshot {
  return useSyncExternalStore(conversationsStore.subscribe, conversationsStore.snapshot);
}

export function useProjects(): ProjectSnapshot {
  return useSyncExternalStore(projectStore.subscribe, projectStore.snapshot);
}
