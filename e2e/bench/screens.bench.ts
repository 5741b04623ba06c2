// Browser figures against a seeded varnel-server: the question list at 200 rows a page (an address
// change, page or filter, to painted rows) and the paper view of a 200-question paper (navigation to
// painted items). Each duration is taken inside the page: performance.now() before the click, then
// one requestAnimationFrame once the expected rows are in the document.
import { existsSync } from "node:fs";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  serverBinary,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { launchChromium } from "../tests/support/browser.js";
import { webDist } from "../tests/support/paths.js";
import { figureLine } from "./figures.js";

const PAPERS = 5;
const PER_PAPER = 200;
/** Also twice the pages less one, so the page runs go forth and back once. */
const RUNS = 8;
const WARMUP = 2;
/** How long set-up steps may take on a loaded machine. */
const WAIT_MS = 90_000;

let server: RunningServer;
let browser: Browser;
let page: Page;
/** When each bank request was sent and answered, in ms since 1970, as the browser's clock says. */
const bankAnswers: { start: number; end: number }[] = [];
const paperIds: string[] = [];

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

/** Half single choice, half short answer, so a type filter keeps half of the bank. */
function importedQuestion(paper: number, n: number) {
  const choice = n % 2 === 0;
  return {
    type: choice ? "single_choice" : "short_answer",
    title: doc(`卷 ${paper} 第 ${n} 题：已知函数 f(x) = x² − ${n}x，求其最小值及取得最小值时 x 的值。`),
    answer: choice ? null : doc(`最小值 −${n * n}/4`),
    analysis: doc("配方即得。"),
    options: choice
      ? ["A", "B", "C", "D"].map((label) => ({ label, value: doc(`选项 ${label}`), isAnswer: label === "B" }))
      : [],
  };
}

/** What the in-page wait looks for after the click. */
type Until = {
  /** Rows in the list's body, and the first row's title no longer this one. */
  rows?: number;
  firstTitleNot?: string;
  /** The list's total, e.g. "共 300 条数据". */
  total?: string;
  /** Items of the paper view. */
  items?: number;
};

/** A click on the element matching `selector` (with exactly `text`, when given), or a history step. */
type Action = { click: string; text?: string } | { history: "back" | "forward" };

/**
 * Takes the action inside the page and answers the milliseconds until the frame after the expected
 * content is in the document.
 */
/** Milliseconds from the action to the painted frame, and to the last bank answer it waited for. */
type Timing = { paint: number; lastAnswer: number | null };

async function actionToPaint(target: Page, action: Action, until: Until): Promise<Timing> {
  const { startedAt, paint } = await target.evaluate(
    ({ action, until }) =>
      new Promise<{ startedAt: number; paint: number }>((resolve, reject) => {
        let act: () => void;
        if ("history" in action) {
          act = () => (action.history === "back" ? history.back() : history.forward());
        } else {
          const element = [...document.querySelectorAll<HTMLElement>(action.click)].find(
            (e) => action.text === undefined || e.textContent?.trim() === action.text,
          );
          if (!element) return reject(new Error(`nothing to click at ${action.click} ${action.text ?? ""}`));
          act = () => element.click();
        }
        const arrived = () => {
          if (until.rows !== undefined) {
            const rows = document.querySelectorAll("tbody tr");
            if (rows.length !== until.rows) return false;
            const first = rows[0]?.querySelector("td:nth-child(3)")?.textContent ?? "";
            if (until.firstTitleNot !== undefined && first === until.firstTitleNot) return false;
          }
          if (
            until.total !== undefined &&
            ![...document.querySelectorAll("footer span")].some((e) => e.textContent === until.total)
          )
            return false;
          if (
            until.items !== undefined &&
            document.querySelectorAll("[data-paper-item]").length !== until.items
          )
            return false;
          return true;
        };
        const timer = setTimeout(() => {
          observer.disconnect();
          reject(new Error(`the page did not show ${JSON.stringify(until)} within 60 s`));
        }, 60_000);
        const observer = new MutationObserver(() => {
          if (!arrived()) return;
          observer.disconnect();
          clearTimeout(timer);
          requestAnimationFrame(() =>
            resolve({ startedAt: performance.timeOrigin + started, paint: performance.now() - started }),
          );
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
        const started = performance.now();
        act();
      }),
    { action, until },
  );
  // The browser reports finished requests a little after the page's own events.
  await target.waitForTimeout(100);
  // A refresh in the background, answered after the frame, was not waited for.
  const answers = bankAnswers
    .filter((answer) => answer.start >= startedAt - 1 && answer.end <= startedAt + paint)
    .map((answer) => answer.end - startedAt);
  bankAnswers.length = 0;
  return { paint, lastAnswer: answers.length > 0 ? Math.max(...answers) : null };
}

const firstTitle = (target: Page) =>
  target.evaluate(() => document.querySelector("tbody tr td:nth-child(3)")?.textContent ?? "");

/**
 * Runs `once` `warmup` times unmeasured, then RUNS times, and prints the line. With the bank's
 * answers timed too, the runs that waited for the server and those the screen answered from its
 * cache get lines of their own.
 */
async function repeat(
  name: string,
  once: (run: number) => Promise<number | Timing>,
  warmup = WARMUP,
): Promise<void> {
  const all: number[] = [];
  const fetched: number[] = [];
  const answers: number[] = [];
  const cached: number[] = [];
  for (let run = 0; run < warmup + RUNS; run++) {
    const timing = await once(run);
    if (run < warmup) continue;
    if (typeof timing === "number") {
      all.push(timing);
      continue;
    }
    all.push(timing.paint);
    if (timing.lastAnswer === null) cached.push(timing.paint);
    else {
      fetched.push(timing.paint);
      answers.push(timing.lastAnswer);
    }
  }
  console.log(figureLine(name, all));
  if (fetched.length > 0 && cached.length > 0) {
    console.log(figureLine("  runs that waited for the server", fetched));
    console.log(figureLine("  runs answered from the screen's cache", cached));
  }
  if (answers.length > 0)
    console.log(figureLine("  until the server's last answer, in runs that waited", answers));
}

beforeAll(async () => {
  if (!existsSync(`${webDist}/index.html`))
    throw new Error(`${webDist} holds no built interface: run \`pnpm --filter @varnel/web build\` first`);
  server = await startServer({ webDir: webDist });
  const token = await signIn(server.url);
  for (let p = 1; p <= PAPERS; p++) {
    const { status, json } = await bankRequest(server.url, token, "POST", "/api/q/papers/import", {
      title: `基准试卷 ${p}`,
      sections: [0, 1, 2, 3].map((s) => ({
        title: `第 ${s + 1} 部分`,
        questions: Array.from({ length: PER_PAPER / 4 }, (_, i) =>
          importedQuestion(p, s * (PER_PAPER / 4) + i + 1),
        ),
      })),
    });
    const id = (json as { paperId?: unknown } | null)?.paperId;
    if (status >= 300 || typeof id !== "string")
      throw new Error(`seeding paper ${p} failed with HTTP ${status}`);
    paperIds.push(id);
  }
  const sanitized = serverBinary.includes("/build/debug/");
  console.log(
    `server: ${serverBinary}${sanitized ? " (the sanitizer build: server figures are slower than a release build)" : ""}; ` +
      `${PAPERS * PER_PAPER} questions; headless Chromium on a shared machine, figures are noisy`,
  );
  browser = await launchChromium();
  page = await browser.newPage();
  page.on("requestfinished", (request) => {
    const timing = request.timing();
    if (request.url().includes("/api/q/") && timing.responseEnd >= 0)
      bankAnswers.push({ start: timing.startTime, end: timing.startTime + timing.responseEnd });
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}/q/questions?pageSize=200`);
  await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
  await page.getByText(`共 ${PAPERS * PER_PAPER} 条数据`, { exact: true }).waitFor({ timeout: WAIT_MS });
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the question list at 200 rows a page", () => {
  it("page change to painted rows", async () => {
    // 1 → 2 → 3 → 2 → 1 → 2 …
    // Four pages not shown yet (1 → 5), then back through the pages already seen (5 → 1).
    await repeat(
      "question list, page change (200 rows) to painted rows",
      async (run) =>
        actionToPaint(
          page,
          { click: `button[aria-label="${run < PAPERS - 1 ? "下一页" : "上一页"}"]` },
          { rows: PER_PAPER, firstTitleNot: await firstTitle(page) },
        ),
      0,
    );
  });

  it("filter change to painted rows", async () => {
    const all = `共 ${PAPERS * PER_PAPER} 条数据`;
    const half = `共 ${(PAPERS * PER_PAPER) / 2} 条数据`;
    // The filter bar starts a filter change at the default page size, so the filtered address at 200
    // rows is reached the way a user returns to it: the browser's back and forward buttons, between
    // the whole list and a history entry that adds the type filter.
    if (!page.url().endsWith("/q/questions?pageSize=200"))
      await page.getByRole("button", { name: "转到第 1 页" }).first().click();
    await page.waitForURL((url) => url.search === "?pageSize=200", { timeout: WAIT_MS });
    await page.getByText(all, { exact: true }).waitFor({ timeout: WAIT_MS });
    await page.evaluate(() => {
      const state = (history.state ?? {}) as Record<string, unknown>;
      const index = typeof state.__TSR_index === "number" ? state.__TSR_index : 0;
      const key = Math.random().toString(36).slice(2, 10);
      history.pushState(
        { ...state, __TSR_index: index + 1, key, __TSR_key: key },
        "",
        "/q/questions?pageSize=200&type=single_choice",
      );
      history.back();
    });
    await page.waitForURL((url) => !url.search.includes("type="), { timeout: WAIT_MS });
    await repeat(
      "question list, type filter set or cleared by back/forward (200 rows, both lists cached after the warm-up) to painted rows",
      (run) =>
        actionToPaint(
          page,
          { history: run % 2 === 0 ? "forward" : "back" },
          { rows: PER_PAPER, total: run % 2 === 0 ? half : all },
        ),
    );
  });
});

describe("the paper view of a 200-question paper", () => {
  it("from the paper list to painted items", async () => {
    const id = paperIds[0] ?? "";
    const link = `a[href$="/q/papers/${id}"]`;
    await page.goto(`${server.url}/q/papers`);
    await repeat("paper view, from the paper list to 200 painted items", async () => {
      await page.locator(link).first().waitFor({ timeout: WAIT_MS });
      const timing = await actionToPaint(page, { click: link }, { items: PER_PAPER });
      await page.goBack();
      return timing;
    });
  });

  it("a page load to painted items", async () => {
    const id = paperIds[0] ?? "";
    await repeat(
      "paper view, page load of /q/papers/$id to 200 painted items (from navigation start)",
      async () => {
        await page.goto(`${server.url}/q/papers/${id}`, { waitUntil: "commit", timeout: WAIT_MS });
        return page.evaluate(
          (items) =>
            new Promise<number>((resolve, reject) => {
              const check = () => {
                if (document.querySelectorAll("[data-paper-item]").length === items)
                  requestAnimationFrame(() => resolve(performance.now()));
                else if (performance.now() > 90_000) reject(new Error(`no ${items} paper items within 90 s`));
                else setTimeout(check, 5);
              };
              check();
            }),
          PER_PAPER,
        );
      },
    );
  });
});
