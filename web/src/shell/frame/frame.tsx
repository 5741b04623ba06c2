// The frame of the signed-in screens: sidebar, top bar, notices, and the page.
import { Outlet, useNavigate, useRouteContext, useRouterState } from "@tanstack/react-router";
import { useEffect, useSyncExternalStore } from "react";
import { cn } from "@/components/ui/cn";
import { useSessionService, useSessionState } from "@/lib/session";
import type { NavGroup } from "../navigation";
import { PATH_HOOKS, runPathHooks } from "./frame-parts";
import { NAV_GROUP_SOURCES } from "./nav-groups";
import { FrameNotices } from "./notices";
import { Sidebar } from "./sidebar";
import { useSidebarState } from "./sidebar-state";
import { TopBar } from "./top-bar";

function useNavGroups(): NavGroup[] {
  return (
    NAV_GROUP_SOURCES
      // biome-ignore lint/correctness/useHookAtTopLevel: the list is a constant, so the hooks always run in the same order
      .map((source) => source.useGroup())
      .filter((group): group is NavGroup => group !== null)
  );
}

export function isChatPath(path: string): boolean {
  return path === "/q/chat" || path.startsWith("/q/chat/");
}

export function Frame() {
  const path = useRouterState({ select: (state) => state.location.pathname });
  const session = useSessionService();
  const { status } = useSessionState();
  const navigate = useNavigate();
  const { tokenStore } = useRouteContext({ from: "__root__" });
  const groups = useNavGroups();
  const sidebar = useSidebarState();
  const tokenPersistent = useSyncExternalStore(tokenStore.subscribe, tokenStore.persistent);

  // After the first paint, so the check's request does not share the first render's time.
  useEffect(() => void session.sessionCheck(), [session]);

  useEffect(() => {
    if (status === "unauthenticated") void navigate({ to: "/login" });
  }, [status, navigate]);

  useEffect(() => runPathHooks(PATH_HOOKS, path), [path]);

  const chat = isChatPath(path);
  return (
    <div className="flex h-full overflow-hidden">
      <Sidebar groups={groups} expanded={sidebar.expanded} />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar
          path={path}
          groups={groups}
          sidebarExpanded={sidebar.expanded}
          onToggleSidebar={sidebar.toggle}
        />
        <main className={cn("flex min-h-0 flex-1 flex-col", chat ? "overflow-hidden" : "overflow-y-auto")}>
          <div className="flex flex-col gap-2 px-4 pt-3 empty:hidden">
            <FrameNotices tokenKeptForThisRunOnly={!tokenPersistent} />
          </div>
          <div className={cn("flex min-h-0 flex-1 flex-col", !chat && "p-4")}>
            <Outlet />
          </div>
        </main>
      </div>
    </div>
  );
}
