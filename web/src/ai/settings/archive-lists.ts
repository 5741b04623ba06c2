// The archive tab's two lists, from the runtime's projects and conversations as listed.
import type { ConversationSummary, Project } from "@/lib/ai";

export type ArchivedConversation = ConversationSummary & { projectLabel: string };

export function archivedProjects(projects: readonly Project[]): Project[] {
  return projects.filter((p) => p.archived);
}

/** Archived conversations, each with the name of its project, "未命名项目" or "未归类". */
export function archivedConversations(
  conversations: readonly ConversationSummary[],
  projects: readonly Project[],
): ArchivedConversation[] {
  const names = new Map(projects.map((p) => [p.id, p.name]));
  return conversations
    .filter((c) => c.archived === true)
    .map((c) => ({
      ...c,
      projectLabel: c.projectId ? (names.get(c.projectId) ?? "未命名项目") : "未归类",
    }));
}
