import { Link, useRouterState } from "@tanstack/react-router";
import { ChevronDown, ChevronRight, Ellipsis, Settings } from "lucide-react";
import { useState } from "react";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { Separator } from "@/components/ui/separator";
import { Tooltip } from "@/components/ui/tooltip";
import { AppLink } from "../app-link";
import { BUILD_INFO, versionLabel } from "../build-info";
import { Logo } from "../logo";
import { isEntryCurrent, type NavEntry, type NavGroup } from "../navigation";
import { ConnectionIndicator } from "./connection-indicator";
import { UserMenu } from "./user-menu";

function EntryLink({ entry, path, expanded }: { entry: NavEntry; path: string; expanded: boolean }) {
  const current = isEntryCurrent(entry, path);
  const Icon = entry.icon;
  const link = (
    <AppLink
      to={entry.to}
      aria-current={current ? "page" : undefined}
      aria-label={expanded ? undefined : entry.title}
      className={cn(
        "flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-muted",
        current && "bg-muted font-medium text-primary",
        !expanded && "justify-center",
      )}
    >
      {Icon && <Icon className="size-4 shrink-0" />}
      {expanded && (
        <span className="flex min-w-0 flex-col">
          <span className="truncate">{entry.title}</span>
          {entry.subtitle && <span className="truncate text-xs text-muted-foreground">{entry.subtitle}</span>}
        </span>
      )}
    </AppLink>
  );
  return expanded ? (
    link
  ) : (
    <Tooltip content={entry.title} side="right">
      {link}
    </Tooltip>
  );
}

function EntryRow({ entry, path, expanded }: { entry: NavEntry; path: string; expanded: boolean }) {
  const [open, setOpen] = useState(true);
  const children = entry.children ?? [];
  return (
    <li>
      <div className="flex items-center">
        <EntryLink entry={entry} path={path} expanded={expanded} />
        {expanded && entry.actions && entry.actions.length > 0 && (
          <DropdownMenu>
            <DropdownMenuTrigger
              className="rounded p-1 text-muted-foreground hover:bg-muted"
              title="更多操作"
              aria-label={`${entry.title} 的更多操作`}
            >
              <Ellipsis className="size-3.5" />
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              {entry.actions.map((action) => (
                <DropdownMenuItem key={action.label} onSelect={action.onSelect}>
                  {action.label}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        )}
        {expanded && children.length > 0 && (
          <button
            type="button"
            className="rounded p-1 text-muted-foreground hover:bg-muted"
            aria-label={`${open ? "收起" : "展开"} ${entry.title}`}
            onClick={() => setOpen(!open)}
          >
            {open ? <ChevronDown className="size-3.5" /> : <ChevronRight className="size-3.5" />}
          </button>
        )}
      </div>
      {expanded && open && children.length > 0 && (
        <ul className="ml-4 border-l border-border pl-2">
          {children.map((child) => (
            <EntryRow key={child.to} entry={child} path={path} expanded={expanded} />
          ))}
        </ul>
      )}
    </li>
  );
}

function CollapsedList({ list, path }: { list: NonNullable<NavGroup["collapsedList"]>; path: string }) {
  const [open, setOpen] = useState(false);
  const Icon = list.icon;
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Tooltip content={list.label} side="right">
        <PopoverTrigger
          aria-label={list.label}
          className="flex justify-center rounded-md px-2 py-1.5 text-sm hover:bg-muted"
        >
          <Icon className="size-4" />
        </PopoverTrigger>
      </Tooltip>
      <PopoverContent side="right" align="start" className="max-h-96 overflow-y-auto p-1">
        {list.rows.length === 0 ? (
          <p className="p-2 text-sm text-muted-foreground">{list.emptyText}</p>
        ) : (
          <ul onClickCapture={(event) => (event.target as Element).closest("a") && setOpen(false)}>
            {list.rows.map((row) => (
              <EntryRow key={row.to} entry={row} path={path} expanded />
            ))}
          </ul>
        )}
      </PopoverContent>
    </Popover>
  );
}

function Group({ group, path, expanded }: { group: NavGroup; path: string; expanded: boolean }) {
  const [open, setOpen] = useState(true);
  if (!expanded && group.hiddenWhenCollapsed) {
    return group.collapsedList ? <CollapsedList list={group.collapsedList} path={path} /> : null;
  }
  const showEntries = !group.collapsible || open || !expanded;
  return (
    <section className="flex flex-col gap-1" aria-label={group.label}>
      {expanded &&
        (group.collapsible ? (
          <button
            type="button"
            className="flex items-center justify-between px-2 py-1 text-xs font-medium text-muted-foreground hover:text-foreground"
            aria-expanded={open}
            onClick={() => setOpen(!open)}
          >
            {group.label}
            {open ? <ChevronDown className="size-3.5" /> : <ChevronRight className="size-3.5" />}
          </button>
        ) : (
          <p className="px-2 py-1 text-xs font-medium text-muted-foreground">{group.label}</p>
        ))}
      {showEntries && (
        <ul className="flex flex-col gap-0.5">
          {group.entries.map((entry) => (
            <EntryRow key={entry.to} entry={entry} path={path} expanded={expanded} />
          ))}
        </ul>
      )}
    </section>
  );
}

export function Sidebar({ groups, expanded }: { groups: readonly NavGroup[]; expanded: boolean }) {
  const path = useRouterState({ select: (state) => state.location.pathname });
  const settings: NavEntry = { title: "设置", to: "/settings", icon: Settings };
  return (
    <aside
      aria-label="侧边栏"
      className={cn(
        "flex h-full shrink-0 flex-col border-r border-border bg-sidebar transition-[width]",
        expanded ? "w-60" : "w-14",
      )}
    >
      <Link to="/dashboard" className={cn("flex items-center gap-2 p-3", !expanded && "justify-center")}>
        <Logo />
        {expanded && (
          <span className="flex flex-col leading-tight">
            <span className="font-semibold">Varnel</span>
            <span className="text-xs text-muted-foreground">题库管理系统</span>
          </span>
        )}
      </Link>
      <nav className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-2 py-2">
        {groups.map((group) => (
          <Group key={group.id} group={group} path={path} expanded={expanded} />
        ))}
        <Separator />
        <ul>
          <EntryRow entry={settings} path={path} expanded={expanded} />
        </ul>
      </nav>
      <footer className="flex flex-col gap-2 border-t border-border p-2">
        <ConnectionIndicator expanded={expanded} />
        <UserMenu expanded={expanded} />
        {expanded && (
          <Tooltip content={`构建于 ${BUILD_INFO.builtAt}`} side="top">
            <p className="px-2 text-xs text-muted-foreground">
              {versionLabel()} · {BUILD_INFO.builtAt.slice(0, 10)}
            </p>
          </Tooltip>
        )}
      </footer>
    </aside>
  );
}
