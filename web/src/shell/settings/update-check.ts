// The desktop update check: the manifest the server publishes, compared with the running version.

export type UpdateManifest = { version: string; platforms: Record<string, { url?: unknown }> };
export type UpdateFound = { manifest: UpdateManifest; downloadUrl: string };

export const UPDATE_MANIFEST_PATH = "/api/media/downloads/desktop/latest.json";
export const UPDATE_CHECK_TIMEOUT_MS = 6000;
export const UPDATE_DISMISSED_KEY = "varnel.desktop.updateDismissed";

type Triple = [number, number, number];

function leadingTriple(version: string): Triple | null {
  const match = /^(\d+)\.(\d+)\.(\d+)/.exec(version.trim());
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

/** True only when `candidate` is strictly greater than `running` (major, minor, patch as numbers). */
export function isNewerVersion(candidate: string, running: string): boolean {
  const a = leadingTriple(candidate);
  const b = leadingTriple(running);
  if (!a || !b) return false;
  for (let i = 0; i < 3; i++) {
    if (a[i] !== b[i]) return (a[i] ?? 0) > (b[i] ?? 0);
  }
  return false;
}

export function platformKey(userAgent: string): string | null {
  if (/Macintosh|Mac OS X/.test(userAgent)) return "macos-arm64";
  if (/Windows/.test(userAgent)) return "windows-x64";
  if (/Linux/.test(userAgent)) return "linux-x64";
  return null;
}

/** This machine's entry (else the manifest's first) gives the address; else the server's download page. */
export function downloadUrlFor(manifest: UpdateManifest, userAgent: string, base: string): string {
  const key = platformKey(userAgent);
  const entries = Object.values(manifest.platforms);
  const entry = (key !== null ? manifest.platforms[key] : undefined) ?? entries[0];
  return entry && typeof entry.url === "string" ? entry.url : `${base}/download`;
}

function readManifest(body: unknown): UpdateManifest | null {
  if (typeof body !== "object" || body === null) return null;
  const { version, platforms } = body as Record<string, unknown>;
  if (typeof version !== "string") return null;
  const table = typeof platforms === "object" && platforms !== null ? platforms : {};
  return { version, platforms: table as UpdateManifest["platforms"] };
}

export type UpdateCheckOptions = {
  baseUrl: string;
  runningVersion: string;
  desktop: boolean;
  userAgent: string;
  transport?: typeof fetch;
  timeoutMs?: number;
};

/**
 * Nothing (null) in browser mode, on any failure and when nothing newer is published. Throws
 * only when the check itself breaks down (not when the server fails).
 */
export async function checkForUpdate(options: UpdateCheckOptions): Promise<UpdateFound | null> {
  if (!options.desktop) return null;
  const base = options.baseUrl.replace(/\/+$/, "");
  const transport = options.transport ?? ((input, init) => globalThis.fetch(input, init));
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), options.timeoutMs ?? UPDATE_CHECK_TIMEOUT_MS);
  let body: unknown;
  try {
    const response = await transport(`${base}${UPDATE_MANIFEST_PATH}`, {
      cache: "no-store",
      signal: abort.signal,
      credentials: "omit",
    });
    if (!response.ok) return null;
    body = await response.json();
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
  const manifest = readManifest(body);
  if (!manifest || !isNewerVersion(manifest.version, options.runningVersion)) return null;
  return { manifest, downloadUrl: downloadUrlFor(manifest, options.userAgent, base) };
}

export function readDismissedVersion(): string | null {
  try {
    return globalThis.localStorage?.getItem(UPDATE_DISMISSED_KEY) ?? null;
  } catch {
    return null;
  }
}

export function storeDismissedVersion(version: string): void {
  try {
    globalThis.localStorage?.setItem(UPDATE_DISMISSED_KEY, version);
  } catch {
    // ignored
  }
}
