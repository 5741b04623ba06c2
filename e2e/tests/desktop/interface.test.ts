// The interface in the real desktop window under Xvfb, against a real varnel-server: signing in on
// the sign-in page, the host status through the bridge, and the session kept in the system's
// Secret Service (a private GNOME Keyring) across closing and opening the window again.
import { execFileSync } from "node:child_process";
import { sleep, waitUntilGone } from "@varnel/test-support/processes";
import { ADMIN, type RunningServer, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { type SessionKeyring, startSessionKeyring } from "../support/desktop-keyring.js";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";

let server: RunningServer;
let keyring: SessionKeyring | null = null;
let win: DesktopWindow | null = null;

// Finding fields by their label and buttons by their text, and typing the way React listens for it.
const PAGE_HELPERS = `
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

type Screen = {
  hash: string;
  signInForm: boolean;
  frame: boolean;
  connected: boolean;
  user: string | null;
  runOnlyNotice: boolean;
};

const SCREEN = `(() => ({
  hash: location.hash,
  signInForm: byLabel("用户名或邮箱") !== null,
  frame: document.querySelector('aside[aria-label="侧边栏"]') !== null,
  connected: document.querySelector('a[aria-label="服务器已连接，打开设置"]') !== null,
  user: document.querySelector('[data-testid="user-menu"]')?.textContent ?? null,
  runOnlyNotice: document.body.textContent.includes("系统凭据存储不可用"),
}))()`;

/** Runs `expression` in the page (with the helpers) until `ready` accepts its value. */
async function waitInPage<T>(
  win: DesktopWindow,
  expression: string,
  ready: (value: T) => boolean,
  what: string,
): Promise<T> {
  const deadline = Date.now() + 45_000;
  let last: unknown = null;
  for (;;) {
    try {
      last = await win.executeAsync(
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

async function inPage(win: DesktopWindow, statements: string): Promise<void> {
  await win.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${PAGE_HELPERS}
     ${statements}
     done(null);`,
  );
}

/** Signs in on the sign-in page, after pointing the window at the test server. */
async function signIn(win: DesktopWindow): Promise<void> {
  // The window starts on the build's default address: the server form of the sign-in page changes it.
  await inPage(
    win,
    `document.querySelector("details summary").click();
     type(byLabel("服务器地址"), ${JSON.stringify(server.url)});
     button("保存").click();`,
  );
  await waitInPage<string | null>(
    win,
    `localStorage.getItem("varnel.desktop.baseUrl")`,
    (address) => address === server.url,
    "the saved server address",
  );
  await inPage(
    win,
    `type(byLabel("用户名或邮箱"), ${JSON.stringify(ADMIN.username)});
     type(byLabel("密码"), ${JSON.stringify(ADMIN.password)});
     button("登录").click();`,
  );
}

/** The frame on the dashboard, connected, with the signed-in administrator in the user menu. */
const signedInFrame = (screen: Screen) =>
  screen.frame &&
  screen.connected &&
  screen.hash.startsWith("#/dashboard") &&
  !screen.signInForm &&
  (screen.user?.includes("管理员") ?? false);

/** Every process in the trees under `roots`, the roots included. */
function processTree(roots: number[]): number[] {
  const rows = execFileSync("ps", ["-eo", "pid=,ppid="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const found = new Set(roots);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of rows) {
      if (pid !== undefined && ppid !== undefined && found.has(ppid) && !found.has(pid)) {
        found.add(pid);
        grew = true;
      }
    }
  }
  return [...found];
}

/** Closes the window and waits until its process and everything it started have ended. */
async function closeAndWaitForExit(win: DesktopWindow): Promise<void> {
  const hosts = win.hostProcesses();
  expect(hosts).toHaveLength(1);
  const tree = processTree(hosts);
  await win.closeWindow();
  expect(await waitUntilGone(tree, 30_000)).toEqual([]);
  await win.stop();
}

beforeAll(async () => {
  server = await startServer();
});

afterAll(async () => {
  await server?.stop();
});

afterEach(async () => {
  await win?.stop();
  win = null;
  await keyring?.stop();
  keyring = null;
});

describe("interface in the desktop window", () => {
  it("signs in, reads the host status through the bridge, and is still signed in after a restart", async () => {
    keyring = await startSessionKeyring();
    win = await openDesktopWindow(keyring.env);

    const start = await waitInPage<Screen>(win, SCREEN, (s) => s.signInForm, "the sign-in page");
    expect(start.hash).toMatch(/^#\/login/);
    expect(start.frame).toBe(false);

    await signIn(win);
    const signedIn = await waitInPage<Screen>(win, SCREEN, signedInFrame, "the signed-in frame");
    expect(signedIn.runOnlyNotice).toBe(false);

    // The token went to the Secret Service, not to the page's storage.
    const stored = (await win.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__VARNEL_BRIDGE__.invoke("credential_read", { key: "varnel.desktop.sessionToken" }).then(
         (answer) => done({ persistent: answer.persistent, hasValue: typeof answer.value === "string"
             && answer.value.length > 0,
           local: localStorage.getItem("varnel.desktop.sessionToken"),
           session: sessionStorage.getItem("varnel.desktop.sessionToken") }),
         (error) => done({ error }));`,
    )) as Record<string, unknown>;
    expect(stored).toEqual({ persistent: true, hasValue: true, local: null, session: null });

    const status = (await win.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__VARNEL_BRIDGE__.invoke("ai_host_status", {}).then(
         (value) => done({ keys: Object.keys(value), value }), (error) => done({ error }));`,
    )) as { keys: string[]; value: Record<string, unknown> };
    expect(status.keys).toEqual([
      "running",
      "pid",
      "node",
      "node_source",
      "node_version",
      "entry",
      "pi_config_dir",
    ]);
    // The frame's conversation list may already have started the runtime.
    expect(typeof status.value.running).toBe("boolean");
    expect(status.value.pi_config_dir).toBe(`${keyring.home}/data/com.varnel.desktop/pi`);

    await closeAndWaitForExit(win);
    win = null;

    win = await openDesktopWindow(keyring.env);
    const reopened = await waitInPage<Screen>(
      win,
      SCREEN,
      signedInFrame,
      "the signed-in frame after the restart",
    );
    expect(reopened.runOnlyNotice).toBe(false);
    await closeAndWaitForExit(win);
    win = null;
  }, 180_000);

  it("says the sign-in lasts only for this run when no Secret Service answers", async () => {
    // The window helper's own environment has no session bus.
    win = await openDesktopWindow();
    await waitInPage<Screen>(win, SCREEN, (s) => s.signInForm, "the sign-in page");
    await signIn(win);
    await waitInPage<Screen>(win, SCREEN, (s) => signedInFrame(s) && s.runOnlyNotice, "the notice");
    const stored = await win.invoke("credential_read", { key: "varnel.desktop.sessionToken" });
    expect(stored.ok && (stored.value as { persistent: boolean }).persistent).toBe(false);
  }, 120_000);
});
