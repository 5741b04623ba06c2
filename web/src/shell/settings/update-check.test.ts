import { describe, expect, it } from "vitest";
import {
  checkForUpdate,
  downloadUrlFor,
  isNewerVersion,
  platformKey,
  type UpdateManifest,
} from "./update-check";

describe("version comparison", () => {
  it.each([
    ["0.3.1", true],
    ["0.10.0", true],
    ["1.0.0-beta.2", true],
    [" 0.4.0 ", true],
    ["0.3.0", false],
    ["0.2.9", false],
    ["0.3", false],
    ["v0.4.0", false],
    ["", false],
  ])("%j newer than 0.3.0: %s", (candidate, newer) => expect(isNewerVersion(candidate, "0.3.0")).toBe(newer));
});

const linux = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15";
const mac = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15";
const windows = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

describe("platform choice", () => {
  it.each([
    [mac, "macos-arm64"],
    [windows, "windows-x64"],
    [linux, "linux-x64"],
    ["curl/8", null],
  ])("%s → %s", (agent, key) => expect(platformKey(agent)).toBe(key));

  const manifest = (platforms: UpdateManifest["platforms"]): UpdateManifest => ({
    version: "1.0.0",
    platforms,
  });
  it.each([
    [linux, { "linux-x64": { url: "L" }, "windows-x64": { url: "W" } }, "L"],
    [linux, { "windows-x64": { url: "W" }, "macos-arm64": { url: "M" } }, "W"],
    ["curl/8", { "macos-arm64": { url: "M" } }, "M"],
    [linux, { "linux-x64": {} }, "http://bank.test/download"],
    [linux, {}, "http://bank.test/download"],
  ])("%s with %j downloads %s", (agent, platforms, url) =>
    expect(downloadUrlFor(manifest(platforms), agent, "http://bank.test")).toBe(url),
  );
});

describe("checkForUpdate", () => {
  const options = { baseUrl: "http://bank.test/", runningVersion: "0.3.0", desktop: true, userAgent: linux };
  const answer = (body: unknown, status = 200) =>
    (async () =>
      new Response(typeof body === "string" ? body : JSON.stringify(body), { status })) as typeof fetch;

  it("fetches the manifest uncached and offers this platform's download", async () => {
    let seen: [string, RequestInit | undefined] = ["", undefined];
    const transport = (async (url: string, init?: RequestInit) => {
      seen = [url, init];
      return new Response(
        JSON.stringify({ version: "0.4.0", platforms: { "linux-x64": { url: "https://d/l" } } }),
      );
    }) as typeof fetch;
    await expect(checkForUpdate({ ...options, transport })).resolves.toMatchObject({
      manifest: { version: "0.4.0" },
      downloadUrl: "https://d/l",
    });
    expect(seen[0]).toBe("http://bank.test/api/media/downloads/desktop/latest.json");
    expect(seen[1]?.cache).toBe("no-store");
  });

  it.each([
    ["browser mode", { desktop: false }, answer({ version: "9.0.0", platforms: {} })],
    ["the same version", {}, answer({ version: "0.3.0", platforms: {} })],
    ["a 404", {}, answer({ error: "no" }, 404)],
    ["a body that is not JSON", {}, answer("<html>")],
    ["a manifest without a version", {}, answer({ platforms: {} })],
    ["an unreachable server", {}, (async () => Promise.reject(new TypeError("down"))) as typeof fetch],
  ])("gives nothing for %s", async (_case, extra, transport) => {
    await expect(checkForUpdate({ ...options, ...extra, transport })).resolves.toBeNull();
  });

  it("gives nothing when the server does not answer in time", async () => {
    const hanging = ((_url: string, init?: RequestInit) =>
      new Promise((_resolve, reject) => {
        init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      })) as typeof fetch;
    await expect(checkForUpdate({ ...options, transport: hanging, timeoutMs: 10 })).resolves.toBeNull();
  });
});
