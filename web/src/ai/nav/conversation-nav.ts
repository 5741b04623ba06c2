// The navigation group "对话" (new conversation, the skills and tools centres, one row per
// conversation) and the frame's path hook that keeps both AI stores fresh and the active project
// following the route.
import { useRouterState } from "@tanstack/react-router";
import { History, MessageSquarePlus, Sparkles, Wrench } from "lucide-react";
import { useEffect, useMemo } from "react";
import { hasDesktopHost } from "@/lib/ai";
import type { NavEntry, NavGroup, NavGroupSource, PathHook } from "@/lib/frame-parts";
import { archiveConversation } from "../stores/archive-conversation";
import { conversationsStore } from "../stores/conversations-store";
import { projectStore } from "../stores/project-store";
import { useConversations, useProjects } from "../stores/use-stores";
import { conversationRows } from "./conversation-rows";

const CONVERSATION_PATH = /^\/q\/chat\/([^/]+)$/;
const PROJECT_PATH = /^\/q\/projects\/([^/]+)$/;

function refreshBoth() {
  void projectStore.refresh();
  void conversationsStore.refresh();
}

function useConversationGroup(): NavGroup {
  const path = useRouterState({ select: (state) => state.location.pathname });
  const { conversations } = useConversations();
  const { listing } = useProjects();

  useEffect(() => {
    window.addEventListener("focus", refreshBoth);
    return () => window.removeEventListener("focus", refreshBoth);
  }, []);

  // The time labels are read when the list changes; a minute's drift until then is harmless.
  const rows = useMemo(
    () => conversationRows(conversations, listing.projects, Date.now()),
    [conversations, listing.projects],
  );
  const current = CONVERSATION_PATH.test(path) ? path : "/q/chat";
  const entries: NavEntry[] = rows.map((row) => ({
    title: row.title,
    subtitle: row.subtitle,
    to: row.to,
    actions: [{ label: "归档", onSelect: () => archiveConversation(row.id) }],
  }));
  return {
    id: "conversations",
    label: "对话",
    collapsible: true,
    hiddenWhenCollapsed: true,
    collapsedList: { label: "会话历史", emptyText: "还没有会话", icon: History, rows: entries },
    entries: [
      { title: "新对话", to: "/q/chat", icon: MessageSquarePlus, excludes: rows.map((row) => row.to) },
      { title: "技能", to: `${current}?panel=skills`, icon: Sparkles, excludes: ["/q/chat"] },
      { title: "工具", to: `${current}?panel=tools`, icon: Wrench, excludes: ["/q/chat"] },
      ...entries,
    ],
  };
}

export const conversationNavSource: NavGroupSource = { id: "conversations", useGroup: useConversationGroup };

/** The `project` search parameter of the page's address, read the way the router writes it. */
function routeProject(): string | null {
  const raw = new URLSearchParams(window.location.search).get("project");
  if (raw === null || raw === "") return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    return typeof parsed === "string" ? parsed : raw;
  } catch {
    return raw;
  }
}

/** On every path: refresh both stores, then make the route's project the active one. */
export const aiPathHook: PathHook = (path) => {
  if (!hasDesktopHost()) {
    void projectStore.refresh();
    return;
  }
  const project = PROJECT_PATH.exec(path)?.[1];
  if (project !== undefined && project !== "new") projectStore.setActive(decodeURIComponent(project));
  else if (path === "/q/chat") projectStore.setActive(routeProject());
  void projectStore.refresh();
  const conversation = CONVERSATION_PATH.exec(path)?.[1];
  void conversationsStore.refresh().then(() => {
    if (conversation === undefined || window.location.pathname !== path) return;
    const id = decodeURIComponent(conversation);
    const listed = conversationsStore.snapshot().conversations.find((c) => c.id === id);
    if (listed) projectStore.setActive(listed.projectId ?? null);
  });
};
