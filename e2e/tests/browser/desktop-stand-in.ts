// A stand-in for the desktop host's bridge, for checking desktop-mode behaviour in Chromium: it
// records every command and keeps the credential in local storage, so it outlives a reload the
// way the real credential store outlives a restart.
import type { Page } from "playwright-core";

export type HostCall = { command: string; args: Record<string, unknown> };

function installBridge(persistent: boolean) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const secretKey = "e2e.stand-in.credential";
  const target = window as unknown as Record<string, unknown>;
  target.__VARNEL_HOST__ = true;
  target.__VARNEL_HOST_CALLS__ = calls;
  target.__VARNEL_BRIDGE__ = {
    async invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push({ command, args });
      switch (command) {
        case "credential_read":
          return { value: localStorage.getItem(secretKey), persistent };
        case "credential_write":
          localStorage.setItem(secretKey, String(args.value));
          return { persistent };
        case "credential_delete":
          localStorage.removeItem(secretKey);
          return { persistent };
        case "window_set_theme":
        case "opener_open_url":
          return null;
        default:
          throw `unknown command: ${command}`;
      }
    },
    listen: async () => 1,
    unlisten: async () => null,
  };
}

/** `persistent: false` acts like a host without a Secret Service (the secret lives for this run). */
export async function useDesktopStandIn(page: Page, persistent = true): Promise<void> {
  await page.addInitScript(installBridge, persistent);
}

export function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(
    () => (window as unknown as { __VARNEL_HOST_CALLS__: HostCall[] }).__VARNEL_HOST_CALLS__,
  );
}
