// What the project screens derive from the stores: conversation lists per project, folder names,
// the editor's update record, and the texts of delete outcomes.
import type { ConversationSummary, Project } from "@/lib/ai";

export const SHOWN_CONVERSATIONS = 8;
export const NAME_LIMIT = 80;

export function openProjects(projects: readonly Project[]): Project[] {
  return projects.filter((p) => !p.archived);
}

/** A project's conversations that are not archived, in the store's order (newest first). */
export function projectConversations(
  conversations: readonly ConversationSummary[],
  projectId: string,
): ConversationSummary[] {
  return conversations.filter((c) => c.projectId === projectId && c.archived !== true);
}

/** Conversations without a project, archived ones included. */
export function unassignedConversations(
  conversations: readonly ConversationSummary[],
): ConversationSummary[] {
  return conversations.filter((c) => !c.projectId);
}

/** The last non-empty segment of a path split at "/" and "\". */
export function lastPathSegment(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== "");
  return parts[parts.length - 1] ?? "";
}

/** The editor sends the trimmed name, and the folder only when it changed. */
export function projectUpdate(
  project: Project,
  name: string,
  dir: string,
): { id: string; name: string; dir?: string } {
  const chosen = dir.trim();
  return chosen !== "" && chosen !== project.dir
    ? { id: project.id, name: name.trim(), dir: chosen }
    : { id: project.id, name: name.trim() };
}

export function deletedText(name: string, unassigned: number): string {
  return unassigned > 0
    ? `已删除项目「${name}」，${unassigned} 个会话转为未归类。`
    : `已删除项目「${name}」。`;
}

/** "{n} 个会话", then " · 已归档" or " · 当前项目". */
export function projectSubtitle(count: number, archived: boolean, active: boolean): string {
  const state = archived ? " · 已归档" : active ? " · 当前项目" : "";
  return `${count} 个会话${state}`;
}
