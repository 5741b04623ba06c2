/// <reference types="node" />
// Starts a real varnel-server on a free loopback port with a fresh data folder and a first admin,
// for tests that run the interface's clients against it.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = fileURLToPath(new URL("../../../../", import.meta.url));
/** The build tree holding the server (override with VARNEL_BUILD_DIR). */
export const buildDir = process.env.VARNEL_BUILD_DIR ?? join(repoRoot, "build/debug");
export const serverBinary = join(buildDir, "server/varnel-server");

export const ADMIN_USER = "admin";
export const ADMIN_EMAIL = "admin@varnel.test";
export const ADMIN_PASSWORD = "contract-admin-pass";

export type RunningServer = {
  url: string;
  dataDir: string;
  /** What the server wrote to standard error so far. */
  log: () => string;
  stop: () => Promise<void>;
};

export type ServerOptions = {
  /** Extra command-line arguments after the standard ones (e.g. ["--web-dir", dist]). */
  args?: string[];
  env?: NodeJS.ProcessEnv;
  /** How long to wait for /api/health. */
  readyWithinMs?: number;
};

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

async function waitForHealth(url: string, child: ChildProcess, withinMs: number): Promise<void> {
  const deadline = Date.now() + withinMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`varnel-server exited (${child.exitCode ?? child.signalCode}) before it was ready`);
    }
    try {
      const response = await fetch(`${url}/api/health`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`varnel-server did not answer /api/health within ${withinMs} ms`);
}

export async function startServer(options: ServerOptions = {}): Promise<RunningServer> {
  if (!existsSync(serverBinary)) {
    throw new Error(`varnel-server is not built: ${serverBinary} is missing (set VARNEL_BUILD_DIR)`);
  }
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), "varnel-contract-"));
  const child = spawn(
    serverBinary,
    ["serve", "--host", "127.0.0.1", "--port", String(port), "--data-dir", dataDir, ...(options.args ?? [])],
    {
      stdio: ["ignore", "ignore", "pipe"],
      env: {
        ...process.env,
        VARNEL_ADMIN_USER: ADMIN_USER,
        VARNEL_ADMIN_EMAIL: ADMIN_EMAIL,
        VARNEL_ADMIN_PASSWORD: ADMIN_PASSWORD,
        ...options.env,
      },
    },
  );
  let log = "";
  child.stderr?.on("data", (chunk: Buffer) => {
    log += chunk.toString();
  });
  const url = `http://127.0.0.1:${port}`;
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(killer);
    }
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    await waitForHealth(url, child, options.readyWithinMs ?? 30_000);
  } catch (error) {
    await stop();
    throw new Error(`${(error as Error).message}\n${log}`);
  }
  return { url, dataDir, log: () => log, stop };
}

/** Signs in by user name (or by e-mail when the identity holds "@") and answers the bearer token. */
export async function signIn(url: string, identity = ADMIN_USER, password = ADMIN_PASSWORD): Promise<string> {
  const byEmail = identity.includes("@");
  const response = await fetch(`${url}/api/auth/sign-in/${byEmail ? "email" : "username"}`, {
    method: "POST",
    headers: { accept: "application/json", "content-type": "application/json" },
    body: JSON.stringify(byEmail ? { email: identity, password } : { username: identity, password }),
  });
  const body = (await response.json().catch(() => null)) as { token?: unknown } | null;
  const token = typeof body?.token === "string" ? body.token : response.headers.get("set-auth-token");
  if (!response.ok || !token) throw new Error(`sign-in as ${identity} failed with HTTP ${response.status}`);
  return token;
}
