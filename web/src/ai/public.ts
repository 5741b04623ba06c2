// What the shell and other features may reach of the AI workspace: the shared conversation and project
// stores (small, no screens) and the AI screens, each loaded on demand as its own chunk.
import { lazyRouteComponent } from "@tanstack/react-router";
import { lazy } from "react";

export { type ConversationsSnapshot, conversationsStore } from "./stores/conversations-store";
export { type ActiveProject, type ProjectSnapshot, projectStore } from "./stores/project-store";
export { useConversations, useProjects } from "./stores/use-stores";

// The chat view (both chat routes), the navigation group "对话" and the frame's path hook.
export const ChatScreen = lazyRouteComponent(() => import("./chat/chat-page"), "ChatPage");
export { aiPathHook, conversationNavSource } from "./nav/conversation-nav";

// The AI settings tabs, each its own chunk; the settings page renders them in a suspense boundary.
export const AiSettingsTab = lazy(() => import("./settings/ai-tab").then((m) => ({ default: m.AiTab })));
export const UsageSettingsTab = lazy(() =>
  import("./settings/usage-tab").then((m) => ({ default: m.UsageTab })),
);
export const ArchiveSettingsTab = lazy(() =>
  import("./settings/archive-tab").then((m) => ({ default: m.ArchiveTab })),
);

// The project screens, the file panel the chat view shows beside a conversation, the navigation group
// and the top-bar part that hosts the project edit dialog.
export const ProjectListScreen = lazyRouteComponent(
  () => import("./projects/project-list-page"),
  "ProjectListPage",
);
export const NewProjectScreen = lazyRouteComponent(
  () => import("./projects/new-project-page"),
  "NewProjectPage",
);
export const ProjectScreen = lazyRouteComponent(() => import("./projects/project-page"), "ProjectPage");
export const ProjectFilePanel = lazy(() =>
  import("./projects/project-file-panel").then((m) => ({ default: m.ProjectFilePanel })),
);
export { ProjectEditHost } from "./projects/project-edit-request";
export { projectNavSource } from "./projects/project-nav";

// The skills and tools centres the chat view shows in its side sheets.
export const SkillsPanel = lazy(() =>
  import("./skills/skills-panel").then((m) => ({ default: m.SkillsPanel })),
);
export const ToolsPanel = lazy(() => import("./skills/tools-panel").then((m) => ({ default: m.ToolsPanel })));
export { ProjectTopBar } from "./projects/project-top-bar";

// The proposals inbox screen, the navigation group "提议", and the cards and bar the chat view places.
export const InboxScreen = lazyRouteComponent(() => import("./inbox/inbox-page"), "InboxPage");
export { proposalNavSource } from "./inbox/inbox-nav";
export const ProposalCard = lazy(() =>
  import("./proposals/proposal-card").then((m) => ({ default: m.ProposalCard })),
);
export const PendingProposalsBar = lazy(() =>
  import("./proposals/pending-bar").then((m) => ({ default: m.PendingProposalsBar })),
);
