// What later screens add to the frame: hooks run on mount and on every change of path, and the
// top bar's actions for the current route.
import type { ComponentType } from "react";

export type PathHook = (path: string) => void;

const pathHooks: PathHook[] = [];
const topBarActions: ComponentType<{ path: string }>[] = [];

export function registerPathHook(hook: PathHook): void {
  pathHooks.push(hook);
}

export function runPathHooks(path: string): void {
  for (const hook of pathHooks) {
    try {
      hook(path);
    } catch (error) {
      console.error(error);
    }
  }
}

/** A component drawn on the right of the top bar (before the theme toggle) on every route. */
export function registerTopBarActions(actions: ComponentType<{ path: string }>): void {
  topBarActions.push(actions);
}

export function topBarActionComponents(): readonly ComponentType<{ path: string }>[] {
  return topBarActions;
}
