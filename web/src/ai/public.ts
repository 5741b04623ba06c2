// What the shell and other features may reach of the AI workspace: the shared conversation and project
// stores (small, no screens) and the AI screens, each loaded on demand as its own chunk.
export { type ConversationsSnapshot, conversationsStore } from "./stores/conversations-store";
export { type ActiveProject, type ProjectSnapshot, projectStore } from "./stores/project-store";
export { useConversations, useProjects } from "./stores/use-stores";
