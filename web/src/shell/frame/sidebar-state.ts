// Whether the sidebar is expanded: the user's stored choice, collapsed without storing whenever
// the window is or becomes narrower than 1024 pixels.
import { useCallback, useEffect, useRef, useState } from "react";

export const SIDEBAR_STORAGE_KEY = "varnel:sidebar";
export const NARROW_WINDOW_PX = 1024;

export function readSidebarChoice(storage: Storage | null = globalThis.localStorage ?? null): boolean {
  try {
    return storage?.getItem(SIDEBAR_STORAGE_KEY) !== "false";
  } catch {
    return true;
  }
}

function storeSidebarChoice(expanded: boolean): void {
  try {
    globalThis.localStorage?.setItem(SIDEBAR_STORAGE_KEY, String(expanded));
  } catch {
    // ignored
  }
}

export function initialSidebarExpanded(storedChoice: boolean, windowWidth: number): boolean {
  return storedChoice && windowWidth >= NARROW_WINDOW_PX;
}

/** Collapse only when the width crosses below the limit; widening never expands. */
export function expandedAfterResize(expanded: boolean, previousWidth: number, width: number): boolean {
  return previousWidth >= NARROW_WINDOW_PX && width < NARROW_WINDOW_PX ? false : expanded;
}

export function useSidebarState(): { expanded: boolean; toggle: () => void } {
  const [expanded, setExpanded] = useState(() =>
    initialSidebarExpanded(readSidebarChoice(), window.innerWidth),
  );
  const lastWidth = useRef(window.innerWidth);
  useEffect(() => {
    const onResize = () => {
      const width = window.innerWidth;
      const previous = lastWidth.current;
      lastWidth.current = width;
      setExpanded((current) => expandedAfterResize(current, previous, width));
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  const toggle = useCallback(() => {
    setExpanded((current) => {
      storeSidebarChoice(!current);
      return !current;
    });
  }, []);
  return { expanded, toggle };
}
