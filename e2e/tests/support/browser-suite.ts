// What every Chromium suite of the interface sets up: a varnel-server serving the built interface
// with a bearer token for seeding through the API, one browser context for the file (so the
// interface's scripts come from the HTTP cache after the first test) and a fresh tab per test.
import { AxeBuilder } from "@axe-core/playwright";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { launchChromium } from "./browser.js";
import { webDist } from "./paths.js";

export type BrowserSuite = {
  readonly server: RunningServer;
  /** The admin's bearer token, for seeding and checking through the API. */
  readonly token: string;
  readonly browser: Browser;
  readonly context: BrowserContext;
  api(method: string, path: string, body?: unknown): ReturnType<typeof bankRequest>;
  /** A new tab of the shared context, closed after the test. */
  newPage(size?: { width: number; height: number }): Promise<Page>;
  /** A new tab at `path`, signed in through the form when the interface asks for it. */
  open(path: string, size?: { width: number; height: number }): Promise<Page>;
};

/** Registers the suite's hooks; `seed` runs once the server is up and the token is known. */
export function browserSuite(seed?: (suite: BrowserSuite) => Promise<void>): BrowserSuite {
  let server: RunningServer | undefined;
  let token: string | undefined;
  let browser: Browser | undefined;
  let context: BrowserContext | undefined;
  let current: Page | null = null;
  const ready = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`the browser suite's ${what} is not set up yet`);
    return value;
  };

  const suite: BrowserSuite = {
    get server() {
      return ready(server, "server");
    },
    get token() {
      return ready(token, "token");
    },
    get browser() {
      return ready(browser, "browser");
    },
    get context() {
      return ready(context, "browser context");
    },
    api: (method, path, body) => bankRequest(suite.server.url, suite.token, method, path, body),
    async newPage(size = { width: 1280, height: 900 }) {
      const page = await suite.context.newPage();
      current = page;
      await page.setViewportSize(size);
      return page;
    },
    async open(path, size) {
      const page = await suite.newPage(size);
      await page.goto(`${suite.server.url}${path}`);
      await signInIfAsked(page);
      return page;
    },
  };

  beforeAll(async () => {
    server = await startServer({ webDir: webDist });
    token = await signIn(server.url);
    await seed?.(suite);
    browser = await launchChromium();
    context = await browser.newContext();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });
  afterEach(async () => {
    await current?.close();
    current = null;
  });
  return suite;
}

/** Fills the sign-in form as the admin when the page shows it. */
export async function signInIfAsked(page: Page): Promise<void> {
  const identity = page.getByLabel("用户名或邮箱");
  if (!(await identity.isVisible())) return;
  await identity.fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
}

/**
 * Rules every check runs on top of axe's defaults. A visible text that is not part of the accessible
 * name (WCAG 2.5.3, label in name) fails voice control; axe releases before 4.14 skip that rule unless
 * asked, so it is asked for whatever axe-core resolves here.
 */
export const AXE_RULES = { "label-content-name-mismatch": { enabled: true } } as const;

/** The page's critical and serious accessibility violations, as "rule: targets" lines. */
export async function seriousViolations(
  page: Page,
  scope: { include?: string; exclude?: string } = {},
): Promise<string[]> {
  let axe = new AxeBuilder({ page }).options({ rules: AXE_RULES });
  if (scope.include) axe = axe.include(scope.include);
  if (scope.exclude) axe = axe.exclude(scope.exclude);
  const results = await axe.analyze();
  const ran = [...results.violations, ...results.passes, ...results.incomplete, ...results.inapplicable];
  const missing = Object.keys(AXE_RULES).filter((id) => !ran.some((rule) => rule.id === id));
  if (missing.length > 0)
    throw new Error(`axe ${results.testEngine.version} did not run ${missing.join(", ")}`);
  return results.violations
    .filter((v) => v.impact === "critical" || v.impact === "serious")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}
