// The desktop host's page bridge, read from the global scope; absent in browser mode.

export type RuntimeBridge = {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<unknown>;
};

type HostGlobals = { __VARNEL_HOST__?: unknown; __VARNEL_BRIDGE__?: RuntimeBridge };

function hostGlobals(): HostGlobals {
  return globalThis as HostGlobals;
}

/** True inside the desktop window, whose shell sets the host presence flag before the page runs. */
export function hasDesktopHost(): boolean {
  return Boolean(hostGlobals().__VARNEL_HOST__);
}

export const MISSING_BRIDGE_MESSAGE = "桌面宿主桥接不可用：浏览器模式下没有本地 AI 运行时";

/** The bridge, or a rejection with the bridge's own text when the page runs without the host. */
export function runtimeBridge(): RuntimeBridge {
  const bridge = hostGlobals().__VARNEL_BRIDGE__;
  if (!bridge || typeof bridge.invoke !== "function") throw MISSING_BRIDGE_MESSAGE;
  return bridge;
}
