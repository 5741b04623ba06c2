// Starts a real varnel-server on a free loopback port with a fresh data folder.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serverBinary, webDist } from "./paths.js";

export type RunningServer = { url: string; dataDir: string; stop: () => Promise<void> };

/** The first administrator: an e-mail identity gives the account the user name "admin" as well. */
export const ADMIN = { username: "admin", email: "admin@varnel.test", password: "e2e-admin-pass" };

/** Publishes a desktop update manifest the way an operator does: a file in the data folder. */
export function publishManifest(server: RunningServer, manifest: unknown): void {
  const folder = join(server.dataDir, "downloads", "desktop");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "latest.json"), JSON.stringify(manifest));
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => resolve(port));
    });
  });
}

async function waitForHealth(url: string, child: ChildProcess): Promise<void> {
  for (let attempt = 0; attempt < 200; attempt++) {
    if (child.exitCode !== null) throw new Error(`varnel-server exited with ${child.exitCode}`);
    try {
      const res = await fetch(`${url}/api/health`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("varnel-server did not become healthy");
}

export async function startServer(
  extraArgs: string[] = [],
  env: NodeJS.ProcessEnv = {},
): Promise<RunningServer> {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), "varnel-e2e-"));
  const child = spawn(
    serverBinary,
    [
      "serve",
      "--host",
      "127.0.0.1",
      "--port",
      String(port),
      "--web-dir",
      webDist,
      "--data-dir",
      dataDir,
      ...extraArgs,
    ],
    {
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, VARNEL_ADMIN_USER: ADMIN.email, VARNEL_ADMIN_PASSWORD: ADMIN.password, ...env },
    },
  );
  let log = "";
  child.stderr?.on("data", (chunk: Buffer) => {
    log += chunk.toString();
  });
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForHealth(url, child);
  } catch (error) {
    child.kill("SIGKILL");
    throw new Error(`${(error as Error).message}\n${log}`);
  }
  return {
    url,
    dataDir,
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
