/// <reference types="node" />
// A real varnel-server for tests: the built binary on a free loopback port, a fresh data folder that
// `stop` always removes, and a first administrator created from the environment on first start.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { freePort, pollUntil, stopProcess } from "./processes.js";

export const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
/** The build tree that holds the executables: VARNEL_BUILD_DIR, else the sanitizer build. */
export const buildDir = process.env.VARNEL_BUILD_DIR ?? join(repoRoot, "build/debug");
export const serverBinary = join(buildDir, "server/varnel-server");

/**
 * The first administrator. The server takes an e-mail as the first admin's identity and gives the
 * account the user name "admin" too, so tests may sign in with either.
 */
export const ADMIN = { username: "admin", email: "admin@varnel.test", password: "test-admin-pass" } as const;

export type ServerOptions = {
  /** The executable; by default the one in the build tree. */
  binary?: string;
  /** The built interface to serve (browser mode). */
  webDir?: string;
  /** More command-line arguments after the standard ones. */
  args?: string[];
  /** More environment, e.g. another VARNEL_ADMIN_USER. */
  env?: NodeJS.ProcessEnv;
  /** How long to wait for /api/health. */
  readyWithinMs?: number;
};

export type RunningServer = {
  url: string;
  dataDir: string;
  /** What the server wrote to standard error so far. */
  log: () => string;
  /** Ends the server and removes its data folder. */
  stop: () => Promise<void>;
};

/**
 * The PostgreSQL cluster the tests may run the server on (VARNEL_TEST_POSTGRES_URL, the address of
 * its maintenance database, as scripts/test-postgres.sh writes it); unset, the server uses SQLite.
 */
const postgresUrl = process.env.VARNEL_TEST_POSTGRES_URL ?? "";
let databases = 0;

/** `url` naming the database `name` instead of its own. */
function withDatabase(url: string, name: string): string {
  const address = new URL(url);
  address.pathname = `/${name}`;
  return address.toString();
}

function psql(sql: string): void {
  execFileSync("psql", ["--no-psqlrc", "--quiet", "-v", "ON_ERROR_STOP=1", "-d", postgresUrl, "-c", sql], {
    stdio: ["ignore", "ignore", "pipe"],
  });
}

/** A fresh database in the test cluster for one server, and how to drop it again. */
function freshDatabase(): { url: string; drop: () => void } {
  const name = `varnel_web_${process.pid}_${++databases}`; // made here, never from input
  psql(`CREATE DATABASE ${name}`);
  return {
    url: withDatabase(postgresUrl, name),
    drop: () => psql(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`),
  };
}

async function healthy(url: string): Promise<boolean> {
  try {
    return (await fetch(`${url}/api/health`)).ok;
  } catch {
    return false; // not listening yet
  }
}

export async function startServer(options: ServerOptions = {}): Promise<RunningServer> {
  const binary = options.binary ?? serverBinary;
  if (!existsSync(binary)) {
    throw new Error(
      `varnel-server is not built: ${binary} is missing. ` +
        "Build it with `make cpp-debug`, or point VARNEL_BUILD_DIR at a build tree that has server/varnel-server.",
    );
  }
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), "varnel-server-"));
  const webArgs = options.webDir ? ["--web-dir", options.webDir] : [];
  const database = postgresUrl ? freshDatabase() : null;
  const child = spawn(
    binary,
    [
      "serve",
      "--host",
      "127.0.0.1",
      "--port",
      String(port),
      "--data-dir",
      dataDir,
      ...webArgs,
      ...(options.args ?? []),
    ],
    {
      stdio: ["ignore", "ignore", "pipe"],
      env: {
        ...process.env,
        VARNEL_ADMIN_USER: ADMIN.email,
        VARNEL_ADMIN_PASSWORD: ADMIN.password,
        ...(database ? { VARNEL_DATABASE: database.url } : {}),
        ...options.env,
      },
    },
  );
  let log = "";
  child.stderr?.on("data", (chunk: Buffer) => {
    log += chunk.toString();
  });
  // Set when the executable could not be run at all.
  const spawned: { error?: Error } = {};
  child.once("error", (error) => {
    spawned.error = error;
  });
  const url = `http://127.0.0.1:${port}`;
  const stop = async () => {
    await stopProcess(child);
    rmSync(dataDir, { recursive: true, force: true });
    database?.drop();
  };

  const exited = () => spawned.error !== undefined || child.exitCode !== null || child.signalCode !== null;
  const ready = await pollUntil(async () => exited() || (await healthy(url)), {
    withinMs: options.readyWithinMs ?? 30_000,
  });
  if (!ready || exited()) {
    await stop();
    const why = spawned.error
      ? `could not be started (${spawned.error.message})`
      : exited()
        ? `exited (${child.exitCode ?? child.signalCode}) before it was ready`
        : `did not answer /api/health within ${options.readyWithinMs ?? 30_000} ms`;
    throw new Error(`varnel-server ${why}\n${log}`);
  }
  return { url, dataDir, log: () => log, stop };
}

/** Signs in by user name (or by e-mail when the identity holds "@") and answers the bearer token. */
export async function signIn(
  url: string,
  identity: string = ADMIN.username,
  password: string = ADMIN.password,
): Promise<string> {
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

/** One JSON request with the bearer token: the status and the parsed answer (null when empty). */
export async function bankRequest(
  url: string,
  token: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; json: unknown }> {
  const response = await fetch(`${url}${path}`, {
    method,
    headers: {
      authorization: `Bearer ${token}`,
      "content-type": "application/json",
      accept: "application/json",
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, json: text === "" ? null : JSON.parse(text) };
}

/** Publishes a desktop update manifest the way an operator does: a file in the data folder. */
export function publishManifest(server: RunningServer, manifest: unknown): void {
  const folder = join(server.dataDir, "downloads", "desktop");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "latest.json"), JSON.stringify(manifest));
}
