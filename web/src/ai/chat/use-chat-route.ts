// What the chat view reads from and writes to its address: the conversation, the project of a new one,
// the open side panel, a skill to preselect and a proposal to scroll to.
import { useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import type { Capability } from "@/lib/ai";

const PANELS = ["skills", "tools", "files"] as const;
export type ChatPanel = (typeof PANELS)[number];
type Search = { skill?: string; panel?: ChatPanel; project?: string; proposal?: string };

/** The address's `panel` when it names a panel: this view reads the search unchecked, so an address
 * with any other value opens none. */
function panelOf(value: unknown): ChatPanel | null {
  return PANELS.find((panel) => panel === value) ?? null;
}

export type ChosenSkill = { capability: Capability; input: string };

export function useChatRoute() {
  const params = useParams({ strict: false }) as { conversationId?: string };
  const search = useSearch({ strict: false }) as Search;
  const navigate = useNavigate();
  const conversationId = params.conversationId;

  // The open panel follows the route's `panel` when it changes; "files" closes when the route drops it.
  const routePanel = panelOf(search.panel);
  const [panel, setPanel] = useState<ChatPanel | null>(routePanel);
  const [seenRoutePanel, setSeenRoutePanel] = useState(routePanel);
  if (routePanel !== seenRoutePanel) {
    setSeenRoutePanel(routePanel);
    if (routePanel) setPanel(routePanel);
    else if (panel === "files") setPanel(null);
  }

  /** This view's own address with another search, replacing the history entry. */
  const replaceSearch = (next: Search) =>
    void (conversationId === undefined
      ? navigate({ to: "/q/chat", search: next, replace: true })
      : navigate({ to: "/q/chat/$conversationId", params: { conversationId }, search: next, replace: true }));

  const closePanel = () => {
    setPanel(null);
    if (search.panel) replaceSearch({});
  };
  const toggleSkills = () => {
    if (panel === "skills") return closePanel();
    setPanel("skills");
    replaceSearch({ ...search, panel: "skills" });
  };
  const openNewChat = (projectId: string | null) =>
    void navigate({ to: "/q/chat", search: projectId ? { project: projectId } : {} });

  return {
    conversationId,
    /** A new conversation's project, from the route. */
    routeProject: search.project,
    routeSkill: search.skill ?? null,
    proposalId: search.proposal,
    panel,
    closePanel,
    toggleSkills,
    openNewChat,
  };
}

/** The chosen skill; the route's `skill` preselects that capability once the list has it. */
export function useSkillChoice(routeSkill: string | null, capabilities: readonly Capability[]) {
  const [skill, setSkill] = useState<ChosenSkill | null>(null);
  const [seen, setSeen] = useState<string | null>(null);
  if (routeSkill !== seen) {
    const capability = capabilities.find((c) => c.id === routeSkill);
    if (routeSkill === null || capability) {
      setSeen(routeSkill);
      if (capability) setSkill({ capability, input: "" });
    }
  }
  return [skill, setSkill] as const;
}

/** Scrolls the route's proposal into the middle once, as soon as its card is drawn. */
export function useScrollToProposal(proposalId: string | undefined, itemCount: number) {
  const scrolledTo = useRef<string | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: looked up again as the transcript grows
  useEffect(() => {
    if (!proposalId || scrolledTo.current === proposalId) return;
    const anchor = document.getElementById(`proposal-${proposalId}`);
    if (!anchor) return;
    scrolledTo.current = proposalId;
    anchor.scrollIntoView({ block: "center" });
  }, [proposalId, itemCount]);
}
