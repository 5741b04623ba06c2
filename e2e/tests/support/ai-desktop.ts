// The desktop window as the AI tests and benchmarks use it: the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and the window signed in to a fresh
// varnel-server. Scripts run in the page with a few shared helpers plus the caller's own.
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sleep } from "@varnel/test-support/processes";
import { ADMIN, type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { MockModelServer } from "../../../runtime/tests/fixtures/mock-model.js";
import { type DesktopWindow, openDesktopWindow, signInOnPage } from "./desktop-window.js";
import { repoRoot } from "./paths.js";

export const runtimeEntry = `${repoRoot}resources/sidecar/index.mjs`;

/** Finding buttons by their text and fields by their label, and changing fields the way React listens. */
const AI_PAGE_HELPERS = `
  const button = (text, root = document) =>
    [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text) ?? null;
  const labelled = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text);
    return label ? document.getElementById(label.htmlFor) : null;
  };
  const setValue = (field, value) => {
    const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype
      : field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    field.focus();
    Object.getOwnPropertyDescriptor(proto, "value").set.call(field, value);
    field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  };
  // The interface's drop-down choices (Radix Select): a combobox button, its listbox only there while
  // open. A plain click opens it and picks an option, as a tap does.
  const pause = () => new Promise((resolve) => setTimeout(resolve, 20));
  const openChoices = async (combobox) => {
    if (combobox.getAttribute("aria-expanded") !== "true") combobox.click();
    for (let tries = 0; tries < 250; tries++) {
      const list = document.querySelector('[role="listbox"]');
      if (list) return list;
      await pause();
    }
    throw new Error("the choices of " + combobox.getAttribute("aria-label") + " did not open");
  };
  const closedChoices = async () => {
    while (document.querySelector('[role="listbox"]')) await pause();
  };
  // The values of a drop-down's options, read while it is open; it is closed again with Escape.
  const choiceValues = async (combobox) => {
    const list = await openChoices(combobox);
    const values = [...list.querySelectorAll('[role="option"]')].map((option) => option.dataset.value);
    list.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await closedChoices();
    return values;
  };
  // Picks the option with this value.
  const choose = async (combobox, value) => {
    const list = await openChoices(combobox);
    const option = [...list.querySelectorAll('[role="option"]')].find((o) => o.dataset.value === value);
    if (!option) throw new Error("no option " + value + " in " + combobox.getAttribute("aria-label"));
    option.click();
    await closedChoices();
  };
  // The chosen option's value ("" while none is).
  const chosen = (combobox) => combobox?.dataset.value ?? null;
`;

export type AiDesktopOptions = {
  /** Names the scratch folder (`varnel-<name>-*`). */
  name: string;
  /** The caller's own page helpers, beside `button`, `labelled`, `setValue` and the drop-down ones. */
  pageHelpers?: string;
  /** When given, the runtime gets this DeepSeek key and deepseek-v4-flash as its default model. */
  apiKey?: string;
  /** Keep the window's home across `reopen()`, so the page finds its stored data and session again. */
  keepHome?: boolean;
  /** Fills the bank before the window opens (so the page's first reads already see it). */
  seed?: (server: RunningServer, token: string) => Promise<void>;
  /** How long a `waitFor` keeps trying, and how often. */
  patienceMs?: number;
  pollMs?: number;
};

export type AiDesktop = {
  server: RunningServer;
  /** The admin's bank token, for the tests' own API calls. */
  token: string;
  mock: MockModelServer;
  /** A folder for the test's own files, removed by `stop()`. */
  scratch: string;
  /** The runtime's configuration folder (models.json, auth.json, sessions). */
  configDir: string;
  /** The window now open; `reopen()` replaces it. */
  readonly win: DesktopWindow;
  /** Runs an async function body in the page; `input` is its first argument there. A throw is rethrown. */
  inPage<T = unknown>(statements: string, input?: unknown): Promise<T>;
  /** Evaluates `expression` in the page until `ready` accepts it. */
  waitFor<T>(expression: string, ready: (value: T) => boolean, what: string): Promise<T>;
  /** A runtime method through the host's `ai_request`. */
  runtime<T = unknown>(method: string, params?: unknown): Promise<T>;
  /** Opens the new-conversation route and waits for an empty chat whose composer can send. */
  openNewChat(): Promise<void>;
  /** Types `message` into the chat composer and sends it. */
  sendMessage(message: string): Promise<void>;
  /** Closes the window and opens it again, signing in when the page asks. */
  reopen(): Promise<void>;
  stop(): Promise<void>;
};

export async function openAiDesktop(options: AiDesktopOptions): Promise<AiDesktop> {
  if (!existsSync(runtimeEntry)) throw new Error(`${runtimeEntry} is missing: run pnpm sidecar:build first`);
  const patience = options.patienceMs ?? 90_000;
  const poll = options.pollMs ?? 250;
  const helpers = `${AI_PAGE_HELPERS}\n${options.pageHelpers ?? ""}`;
  const mock = new MockModelServer();
  const scratch = mkdtempSync(join(tmpdir(), `varnel-${options.name}-`));
  const configDir = join(scratch, "pi");
  const home = options.keepHome ? join(scratch, "home") : undefined;
  let server: RunningServer | undefined;
  let win: DesktopWindow | undefined;

  const current = (): DesktopWindow => {
    if (!win) throw new Error("no window open");
    return win;
  };
  const inPage = async <T>(statements: string, input?: unknown): Promise<T> => {
    const value = (await current().executeAsync(
      `const done = arguments[arguments.length - 1];
       const input = arguments[0];
       ${helpers}
       Promise.resolve().then(async () => { ${statements} }).then(done, (error) => done({ thrown: String(error) }));`,
      [input ?? null],
    )) as T;
    const thrown = (value as { thrown?: unknown } | null)?.thrown;
    if (typeof thrown === "string") throw new Error(thrown);
    return value;
  };
  const waitFor = async <T>(expression: string, ready: (value: T) => boolean, what: string): Promise<T> => {
    const deadline = Date.now() + patience;
    let last: unknown = null;
    for (;;) {
      try {
        last = await inPage<T>(`return ${expression};`);
        if (ready(last as T)) return last as T;
      } catch (error) {
        last = String(error); // the page may be between documents
      }
      if (Date.now() > deadline) throw new Error(`${what}: last seen ${JSON.stringify(last)}`);
      await sleep(poll);
    }
  };
  const runtime = async <T>(method: string, params: unknown = null): Promise<T> => {
    const answer = await current().invoke("ai_request", { method, params });
    if (!answer.ok) throw new Error(`${method}: ${JSON.stringify(answer.error)}`);
    return answer.value as T;
  };
  const openNewChat = async (): Promise<void> => {
    await inPage(`location.hash = "#/q/chat";`);
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="消息"]')?.disabled === false && !document.querySelector('[data-testid="chat-response"]')`,
      Boolean,
      "a new conversation",
    );
  };
  const sendMessage = async (message: string): Promise<void> => {
    await inPage(
      `setValue(document.querySelector('textarea[aria-label="消息"]'), input);
       document.querySelector('button[aria-label="发送"]').click();`,
      message,
    );
  };
  const open = async (running: RunningServer): Promise<void> => {
    win = await openDesktopWindow(
      {
        VARNEL_SIDECAR_NODE: process.execPath,
        VARNEL_SIDECAR_ENTRY: runtimeEntry,
        VARNEL_PI_CONFIG_DIR: configDir,
      },
      home ? { home } : {},
    );
    // A window opened again in the same home keeps its session; sign in only when asked.
    const page = await waitFor<string>(
      `labelled("用户名或邮箱") ? "sign-in" : location.hash.startsWith("#/dashboard") ? "signed-in" : ""`,
      (where) => where !== "",
      "the sign-in page or the dashboard",
    );
    if (page === "sign-in") await signInOnPage(win, running.url, ADMIN);
  };
  const stop = async (): Promise<void> => {
    await win?.stop();
    win = undefined;
    await server?.stop();
    await mock.stop();
    rmSync(scratch, { recursive: true, force: true });
  };

  try {
    await mock.start();
    server = await startServer();
    const token = await signIn(server.url);
    await options.seed?.(server, token);
    mkdirSync(configDir);
    if (home) mkdirSync(home);
    writeFileSync(
      join(configDir, "models.json"),
      JSON.stringify({ providers: { deepseek: { baseUrl: mock.url } } }),
    );
    await open(server);
    if (options.apiKey) {
      await runtime("setCredential", { provider: "deepseek", apiKey: options.apiKey });
      await runtime("setDefaultModel", { provider: "deepseek", model: "deepseek-v4-flash" });
    }
    const running = server;
    return {
      server: running,
      token,
      mock,
      scratch,
      configDir,
      get win() {
        return current();
      },
      inPage,
      waitFor,
      runtime,
      openNewChat,
      sendMessage,
      reopen: async () => {
        await win?.stop();
        win = undefined;
        await open(running);
      },
      stop,
    };
  } catch (error) {
    await stop().catch(() => undefined);
    throw error;
  }
}
