// The question-bank server address: normalised once, stored in local storage, read per request.

import { desktopBridge } from "./host-bridge";

/** The build setting: the address a desktop client starts with. */
export const DEFAULT_SERVER_URL: string = __VARNEL_DEFAULT_SERVER_URL__;
export const BASE_URL_STORAGE_KEY = "varnel.desktop.baseUrl";

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/**
 * The address used when none is stored. In browser mode the interface is served by the bank
 * server itself, so that server (the page's own origin) is the default; the desktop window and
 * the development server use the build setting.
 */
export function defaultServerUrl(): string {
  const location = globalThis.location;
  const servedByServer =
    !import.meta.env.DEV && (location?.protocol === "http:" || location?.protocol === "https:");
  return servedByServer && desktopBridge() === null ? location.origin : DEFAULT_SERVER_URL;
}

/** Trims, falls back to the default, adds "http://" when no scheme is given, drops trailing "/". */
export function normaliseBaseUrl(input: string, fallback: string = defaultServerUrl()): string {
  const trimmed = input.trim();
  const withDefault = trimmed === "" ? fallback.trim() : trimmed;
  const withScheme = SCHEME.test(withDefault) ? withDefault : `http://${withDefault}`;
  return withScheme.replace(/\/+$/, "");
}

function readStored(): string | null {
  try {
    return globalThis.localStorage?.getItem(BASE_URL_STORAGE_KEY) ?? null;
  } catch {
    return null; // unreadable storage counts as absent
  }
}

export function currentServerAddress(): string {
  return normaliseBaseUrl(readStored() ?? "");
}

/** Stores the address (already normalised); a failed write is ignored. */
export function storeServerAddress(address: string): void {
  try {
    globalThis.localStorage?.setItem(BASE_URL_STORAGE_KEY, address);
  } catch {
    // ignored: the address stays in effect for this run
  }
}
