// What the shell may reach of the dashboard: its screen, loaded on demand as its own chunk.
// Every start lands here, so the chunk loads inside the rendered frame: a route's lazy component
// would hold the whole first render until the chunk arrived.
import { createElement, lazy, Suspense } from "react";

const DashboardChunk = lazy(() =>
  import("./dashboard-page").then((module) => ({ default: module.DashboardPage })),
);

export function DashboardScreen() {
  return createElement(
    Suspense,
    { fallback: createElement("div", { className: "min-h-40", "aria-busy": "true" }) },
    createElement(DashboardChunk),
  );
}
