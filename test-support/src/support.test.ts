// The promises the other suites build on: a launched server is reachable with the admin account and
// leaves nothing behind, a launch that cannot work says why, and a child that ignores SIGTERM still ends.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { exitsWithin, processExists, stopProcess, waitUntilGone } from "./processes.js";
import { ADMIN, serverBinary, signIn, startServer } from "./varnel-server.js";

describe("startServer", () => {
  it("answers sign-in by user name and e-mail, and stop ends it and removes its data folder", async () => {
    const server = await startServer();
    try {
      expect(existsSync(server.dataDir)).toBe(true);
      expect(await signIn(server.url)).not.toBe("");
      expect(await signIn(server.url, ADMIN.email)).not.toBe("");
    } finally {
      await server.stop();
    }
    expect(existsSync(server.dataDir)).toBe(false);
    await expect(fetch(`${server.url}/api/health`)).rejects.toThrow();
  }, 60_000);

  it.each([
    [
      "a binary that is not built",
      { binary: `${serverBinary}-missing` },
      /is not built: .*-missing is missing/,
    ],
    ["a server that exits at once", { args: ["--no-such-setting"] }, /exited \(\d+\) before it was ready/],
  ])(
    "fails with the reason for %s",
    async (_, options, reason) => {
      await expect(startServer(options)).rejects.toThrow(reason);
    },
    60_000,
  );
});

describe("stopProcess", () => {
  it("kills a child that ignores SIGTERM once the grace period is over", async () => {
    const child = spawn(
      process.execPath,
      ["-e", 'process.on("SIGTERM", () => {}); console.log("ready"); setInterval(() => {}, 1000);'],
      { stdio: ["ignore", "pipe", "ignore"] },
    );
    await new Promise((resolve) => child.stdout.once("data", resolve));
    const pid = child.pid ?? 0;
    expect(processExists(pid)).toBe(true);
    await stopProcess(child, 200);
    expect(child.signalCode).toBe("SIGKILL");
    expect(await waitUntilGone([pid])).toEqual([]);
    expect(await exitsWithin(child, 0)).toBe(true);
  });
});
