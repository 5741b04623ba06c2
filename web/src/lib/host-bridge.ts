// The page-to-host bridge that the desktop host injects before the page's own scripts: the one place
// that reads it from the global scope. Absent in a plain browser (browser mode).

export type HostBridge = {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<unknown>;
};

declare global {
  interface Window {
    __VARNEL_HOST__?: unknown;
    __VARNEL_BRIDGE__?: HostBridge;
  }
}

type HostGlobals = { __VARNEL_HOST__?: unknown; __VARNEL_BRIDGE__?: Partial<HostBridge> };

/** True inside the desktop window, whose shell sets the host presence flag before the page runs. */
export function hasDesktopHost(): boolean {
  return Boolean((globalThis as HostGlobals).__VARNEL_HOST__);
}

/** The bridge when the page runs inside the desktop window, else null. */
export function desktopBridge(): HostBridge | null {
  const bridge = hasDesktopHost() ? (globalThis as HostGlobals).__VARNEL_BRIDGE__ : undefined;
  return typeof bridge?.invoke === "function" ? (bridge as HostBridge) : null;
}

export const MISSING_BRIDGE_MESSAGE = "桌面宿主桥接不可用：浏览器模式下没有本地 AI 运行时";

/** The bridge, or a throw of the bridge's own text when the page runs without the host. */
export function requireDesktopBridge(): HostBridge {
  const bridge = desktopBridge();
  if (!bridge) throw MISSING_BRIDGE_MESSAGE;
  return bridge;
}
