// Drives the real desktop window: a private Xvfb display, WebKitWebDriver, and the built `varnel`
// executable (a test build that allows automation), with the AI runtime replaced by the fake
// runtime that the host's C++ tests use.

import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort, pollUntil, sleep, stopProcess } from "@varnel/test-support/processes";
import { buildDir, hostBinary } from "./paths.js";

export const fakeNode = `${buildDir}/host/tests/varnel_fake_node`;

export type ScriptResult = { ok: true; value: unknown } | { ok: false; error: unknown };

export type DesktopWindow = {
  /** Runs an async function body in the page; `done(value)` finishes it. */
  executeAsync: (body: string, args?: unknown[]) => Promise<unknown>;
  /** Invokes a host command through the page's bridge. */
  invoke: (command: string, args?: unknown) => Promise<ScriptResult>;
  /** Clicks the element that the CSS selector names, as a user would. */
  click: (selector: string) => Promise<void>;
  /** Number of windows (top-level browsing contexts) the session sees. */
  windowCount: () => Promise<number>;
  closeWindow: () => Promise<void>;
  /** Process ids of the `varnel` processes this window's driver started and that still run. */
  hostProcesses: () => number[];
  stop: () => Promise<void>;
  home: string;
  /** Lines that the stand-in xdg-open received as its arguments. */
  opened: () => string[];
};

async function startXvfb(): Promise<{ display: string; process: ChildProcess }> {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const display = await new Promise<string>((resolve, reject) => {
    let text = "";
    xvfb.stdout?.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return { display, process: xvfb };
}

/** The `varnel` processes that this driver started (its children running the host binary). */
function listHostProcesses(driverPid: number | undefined): number[] {
  const out = execFileSync("ps", ["-eo", "pid=,ppid=,args="], { encoding: "utf8" });
  return out
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter(([, ppid, binary]) => Number(ppid) === driverPid && binary === hostBinary)
    .map(([pid]) => Number(pid));
}

/**
 * Opens the window with a fresh home, or with `options.home` (which then outlives the window, so a
 * later window opened with the same home finds the page's stored data again).
 */
export async function openDesktopWindow(
  env: NodeJS.ProcessEnv = {},
  options: { home?: string } = {},
): Promise<DesktopWindow> {
  for (const binary of [hostBinary, fakeNode]) {
    if (!existsSync(binary)) {
      throw new Error(
        `${binary} is missing: build the test build with \`make cpp-debug\` (or set VARNEL_BUILD_DIR)`,
      );
    }
  }
  const home = options.home ?? mkdtempSync(join(tmpdir(), "varnel-desktop-"));
  const entry = join(home, "runtime", "index.mjs");
  mkdirSync(join(home, "runtime"), { recursive: true });
  writeFileSync(entry, "// the fake runtime ignores its entry script\n");
  // A stand-in for xdg-open on PATH records what the host asked the system to open.
  const bin = join(home, "bin");
  const openedLog = join(home, "opened.log");
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openedLog}'\n`, {
    mode: 0o755,
  });
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "ignore", "ignore"],
    env: {
      ...process.env,
      DISPLAY: xvfb.display,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_RUNTIME_DIR: home,
      DBUS_SESSION_BUS_ADDRESS: "disabled:",
      PATH: `${bin}:${process.env.PATH ?? "/usr/bin:/bin"}`,
      VARNEL_SIDECAR_NODE: fakeNode,
      VARNEL_SIDECAR_ENTRY: entry,
      ...env,
    },
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: unknown };
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  const stopAll = async () => {
    await stopProcess(driver);
    await stopProcess(xvfb.process);
    if (options.home) return;
    // The window's web processes may still be finishing their cache writes.
    await rm(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  let sessionId = "";
  try {
    for (let attempt = 0; attempt < 100 && !sessionId; attempt++) {
      try {
        const created = (await call("POST", "/session", {
          capabilities: {
            alwaysMatch: { "webkitgtk:browserOptions": { binary: hostBinary, args: ["--automation"] } },
          },
        })) as { sessionId: string };
        sessionId = created.sessionId;
      } catch (error) {
        if (attempt === 99 || !String(error).includes("fetch failed")) throw error;
        await sleep(100);
      }
    }
  } catch (error) {
    await stopAll();
    throw error;
  }
  const session = `/session/${sessionId}`;
  const executeAsync = (body: string, args: unknown[] = []) =>
    call("POST", `${session}/execute/async`, { script: body, args });
  const window: DesktopWindow = {
    home,
    executeAsync,
    invoke: async (command, args) =>
      (await executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__VARNEL_BRIDGE__.invoke(arguments[0], arguments[1]).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error }));`,
        [command, args ?? {}],
      )) as ScriptResult,
    click: async (selector) => {
      const found = (await call("POST", `${session}/element`, {
        using: "css selector",
        value: selector,
      })) as Record<string, string>;
      const element = Object.values(found)[0];
      await call("POST", `${session}/element/${element}/click`, {});
    },
    windowCount: async () => ((await call("GET", `${session}/window/handles`)) as string[]).length,
    opened: () => {
      try {
        return readFileSync(openedLog, "utf8").split("\n").filter(Boolean);
      } catch {
        return [];
      }
    },
    closeWindow: async () => {
      await call("DELETE", `${session}/window`).catch(() => undefined);
    },
    hostProcesses: () => listHostProcesses(driver.pid),
    stop: async () => {
      await call("DELETE", session).catch(() => undefined);
      // Let the host and its web processes end while they are still the driver's descendants.
      await pollUntil(() => listHostProcesses(driver.pid).length === 0);
      await stopAll();
    },
  };
  return window;
}

/** Finding fields by their label and buttons by their text, and typing the way React listens for it. */
export const PAGE_HELPERS = `
  const byLabel = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text);
    return label ? document.getElementById(label.htmlFor) : null;
  };
  const button = (text) =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text) ?? null;
  const type = (field, value) => {
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
`;

/** Runs `expression` in the page (with `PAGE_HELPERS`) until `ready` accepts its value. */
export async function waitInPage<T>(
  target: DesktopWindow,
  expression: string,
  ready: (value: T) => boolean,
  what: string,
  patienceMs = 45_000,
): Promise<T> {
  const deadline = Date.now() + patienceMs;
  let last: unknown = null;
  for (;;) {
    try {
      last = await target.executeAsync(
        `const done = arguments[arguments.length - 1];
         ${PAGE_HELPERS}
         done(${expression});`,
      );
      if (ready(last as T)) return last as T;
    } catch (error) {
      last = String(error); // the page may be between documents
    }
    if (Date.now() > deadline) throw new Error(`${what}: last seen ${JSON.stringify(last)}`);
    await sleep(200);
  }
}

/** Runs statements in the page, with `PAGE_HELPERS`. */
export async function inPage(target: DesktopWindow, statements: string): Promise<void> {
  await target.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${PAGE_HELPERS}
     ${statements}
     done(null);`,
  );
}

/** Points the sign-in page at `serverUrl`, signs in as `user` and waits for the dashboard. */
export async function signInOnPage(
  target: DesktopWindow,
  serverUrl: string,
  user: { username: string; password: string },
): Promise<void> {
  await waitInPage<boolean>(target, `byLabel("用户名或邮箱") !== null`, Boolean, "the sign-in page");
  await inPage(
    target,
    `document.querySelector("details summary").click();
     type(byLabel("服务器地址"), ${JSON.stringify(serverUrl)});
     button("保存").click();`,
  );
  await waitInPage<string | null>(
    target,
    `localStorage.getItem("varnel.desktop.baseUrl")`,
    (address) => address === serverUrl,
    "the saved server address",
  );
  await inPage(
    target,
    `type(byLabel("用户名或邮箱"), ${JSON.stringify(user.username)});
     type(byLabel("密码"), ${JSON.stringify(user.password)});
     button("登录").click();`,
  );
  await waitInPage<string>(
    target,
    "location.hash",
    (hash) => hash.startsWith("#/dashboard"),
    "the dashboard",
  );
}
