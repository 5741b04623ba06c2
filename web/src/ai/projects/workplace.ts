// Where a chat route's conversation works: in a project, in the temporary folder, or (a new chat
// without a project) not decided yet. Shown on the top bar of the chat routes.
import type { ConversationSummary, Project } from "@/lib/ai";

export type Workplace =
  { kind: "project"; project: Project } | { kind: "temporary" } | { kind: "new" } | null;

const CONVERSATION = /^\/q\/chat\/([^/]+)\/?$/;

export function chatWorkplace(
  path: string,
  projectParam: string | undefined,
  conversations: readonly ConversationSummary[],
  projects: readonly Project[],
): Workplace {
  const find = (id: string | null | undefined) => (id ? projects.find((p) => p.id === id) : undefined);
  if (path === "/q/chat" || path === "/q/chat/") {
    const project = find(projectParam);
    return project ? { kind: "project", project } : { kind: "new" };
  }
  const match = CONVERSATION.exec(path);
  if (!match?.[1]) return null;
  const id = decodeURIComponent(match[1]);
  const conversation = conversations.find((c) => c.id === id);
  if (!conversation) return null;
  const project = find(conversation.projectId);
  return project ? { kind: "project", project } : { kind: "temporary" };
}
