// What the shell may reach of the dashboard: its screen, loaded on demand as its own chunk.
import { lazyRouteComponent } from "@tanstack/react-router";

export const DashboardScreen = lazyRouteComponent(() => import("./dashboard-page"), "DashboardPage");
