// The page-to-host bridge that the desktop host injects before the page's own scripts; absent in
// a plain browser (browser mode).

export type HostBridge = {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<null>;
};

declare global {
  interface Window {
    __VARNEL_HOST__?: boolean;
    __VARNEL_BRIDGE__?: HostBridge;
  }
}

/** The bridge when the page runs inside the desktop window, else null. */
export function desktopBridge(): HostBridge | null {
  if (typeof window === "undefined" || window.__VARNEL_HOST__ !== true) return null;
  return window.__VARNEL_BRIDGE__ ?? null;
}
