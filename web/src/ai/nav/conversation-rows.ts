// The conversation rows of the navigation: which conversations show, in what order, and their texts.
import type { ConversationSummary, Project } from "@/lib/ai";

export type ConversationRow = { id: string; title: string; subtitle: string; to: string };

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** "HH:MM" today, "昨天 HH:MM" yesterday, else "MM-DD HH:MM", in local time. */
export function timeLabel(at: number, now: number): string {
  const date = new Date(at);
  const time = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const today = midnight.getTime();
  if (at >= today) return time;
  if (at >= today - 24 * 60 * 60 * 1000) return `昨天 ${time}`;
  return `${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())} ${time}`;
}

export function conversationRows(
  conversations: readonly ConversationSummary[],
  projects: readonly Project[],
  now: number,
): ConversationRow[] {
  const byId = new Map(projects.map((project) => [project.id, project]));
  return conversations
    .filter((c) => !c.archived && !(c.projectId && byId.get(c.projectId)?.archived))
    .sort((a, b) => b.updatedAt - a.updatedAt)
    .map((c) => {
      const title = c.title.trim();
      const preview = (c.preview ?? "").trim();
      let subtitle = timeLabel(c.updatedAt, now);
      if (preview !== "" && preview !== title) subtitle += ` · ${preview}`;
      const project = c.projectId ? byId.get(c.projectId) : undefined;
      if (project) subtitle = `${project.name} · ${subtitle}`;
      return { id: c.id, title: c.title, subtitle, to: `/q/chat/${c.id}` };
    });
}
