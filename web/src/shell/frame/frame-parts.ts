// The frame's parts that the features export from their public modules, listed here explicitly.
import { aiPathHook, ProjectEditHost, ProjectTopBar } from "@/ai/public";
import type { PathHook, TopBarActions } from "@/lib/frame-parts";

export const PATH_HOOKS: readonly PathHook[] = [aiPathHook];

export const TOP_BAR_ACTIONS: readonly TopBarActions[] = [ProjectTopBar, ProjectEditHost];

/** Runs every hook for the path; one hook's failure is logged and does not stop the others. */
export function runPathHooks(hooks: readonly PathHook[], path: string): void {
  for (const hook of hooks) {
    try {
      hook(path);
    } catch (error) {
      console.error(error);
    }
  }
}
