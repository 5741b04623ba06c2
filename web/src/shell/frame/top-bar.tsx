import { PanelLeft } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Separator } from "@/components/ui/separator";
import type { NavGroup } from "../navigation";
import { Breadcrumbs } from "./breadcrumbs";
import { TOP_BAR_ACTIONS } from "./frame-parts";
import { ThemeToggle } from "./theme-toggle";

export function TopBar({
  path,
  groups,
  sidebarExpanded,
  onToggleSidebar,
}: {
  path: string;
  groups: readonly NavGroup[];
  sidebarExpanded: boolean;
  onToggleSidebar: () => void;
}) {
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-3">
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={sidebarExpanded ? "收起侧边栏" : "展开侧边栏"}
        aria-expanded={sidebarExpanded}
        onClick={onToggleSidebar}
      >
        <PanelLeft />
      </Button>
      <Separator orientation="vertical" className="h-4" />
      <Breadcrumbs path={path} groups={groups} />
      <div className="ml-auto flex items-center gap-1">
        {TOP_BAR_ACTIONS.map((Actions, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: the list is a constant
          <Actions key={index} path={path} />
        ))}
        <ThemeToggle />
      </div>
    </header>
  );
}
