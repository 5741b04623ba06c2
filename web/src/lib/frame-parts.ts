// What a feature hands the shell's frame through its public module: navigation groups, hooks run on
// every change of path, and actions on the top bar. Plain data; the shell lists them explicitly.
import type { LucideIcon } from "lucide-react";
import type { ComponentType } from "react";

export type NavEntryAction = { label: string; onSelect: () => void };

export type NavEntry = {
  title: string;
  to: string;
  icon?: LucideIcon;
  /** A second line under the title. */
  subtitle?: string;
  /** Paths below these addresses do not make the entry current. */
  excludes?: readonly string[];
  /** Extra rule: the entry is also current when this answers true (e.g. a project's chats). */
  alsoCurrent?: (path: string) => boolean;
  children?: readonly NavEntry[];
  /** A menu of actions on the entry (e.g. archiving a conversation). */
  actions?: readonly NavEntryAction[];
};

export type NavGroup = {
  id: string;
  label: string;
  collapsible: boolean;
  /** Hidden while the sidebar is collapsed to icons. */
  hiddenWhenCollapsed?: boolean;
  /** While collapsed to icons: an icon that lists these rows in a pop-over (the conversation history). */
  collapsedList?: { label: string; emptyText: string; icon: LucideIcon; rows: readonly NavEntry[] };
  entries: readonly NavEntry[];
};

/** A group source is a hook, so that groups with live rows (projects, conversations) can read stores. */
export type NavGroupSource = { id: string; useGroup: () => NavGroup | null };

/** Run on mount and on every change of path (e.g. to remember the last conversation shown). */
export type PathHook = (path: string) => void;

/** Drawn on the right of the top bar, before the theme toggle, on every route. */
export type TopBarActions = ComponentType<{ path: string }>;
