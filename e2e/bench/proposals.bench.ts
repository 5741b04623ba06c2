// Browser figures for the proposals inbox against a varnel-server, with the local proposal store seeded
// in the page's storage:
// - "全部应用" on a batch of 100 proposed new questions: from the press to the inbox left with nothing
//   pending (every question written to the bank, one after the other);
// - opening the inbox with 1 000 stored pending proposals (50 conversations of 20): from the click on
//   its navigation entry to the frame after the last item is in the document.
// Each duration is taken inside the page. Figures only; nothing here asserts a duration.
import { existsSync } from "node:fs";
import { ADMIN, type RunningServer, serverBinary, startServer } from "@varnel/test-support/varnel-server";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { launchChromium } from "../tests/support/browser.js";
import { webDist } from "../tests/support/paths.js";
import { figureLine } from "./figures.js";

const STORE_KEY = "varnel.desktop.proposals";
const BATCH = 100;
const BATCH_RUNS = 3;
const CONVERSATIONS = 50;
const PER_CONVERSATION = 20;
const OPEN_RUNS = 6;
const OPEN_WARMUP = 1;
const WAIT_MS = 120_000;

let server: RunningServer;
let browser: Browser;
let page: Page;

type Seeded = { version: 1; byConversation: Record<string, unknown[]> };

/** A new-question proposal as the runtime sends it, stored pending. */
function questionRecord(id: string, n: number, at: number, batchId?: string) {
  return {
    id,
    kind: "question",
    payload: {
      id,
      question: {
        type: "single_choice",
        title: `第 ${n} 题：函数 f(x) = x² − ${n}x 的最小值是多少？`,
        options: [
          { label: "A", text: `−${n}`, isAnswer: false },
          { label: "B", text: `−${(n * n) / 4}`, isAnswer: true },
        ],
        analysis: "配方即得。",
      },
      difficulty: "medium",
      ...(batchId ? { batchId, source: { conversationId: "chat-bench-batch" } } : {}),
    },
    state: "pending",
    at,
    conversationTitle: batchId ? "批量出题" : `会话 ${Math.floor(n / PER_CONVERSATION) + 1}`,
  };
}

function batchStore(run: number): Seeded {
  const batchId = `batch-bench-${run}`;
  const at = Date.now();
  return {
    version: 1,
    byConversation: {
      "chat-bench-batch": Array.from({ length: BATCH }, (_, i) =>
        questionRecord(`prop-bench-${run}-${i}`, i + 1, at + i, batchId),
      ),
    },
  };
}

/** 1 000 pending proposals: every tenth a new category, the rest single new questions. */
function largeStore(): Seeded {
  const byConversation: Record<string, unknown[]> = {};
  const at = Date.now() - 86_400_000;
  for (let c = 0; c < CONVERSATIONS; c++) {
    byConversation[`chat-bench-${c}`] = Array.from({ length: PER_CONVERSATION }, (_, i) => {
      const n = c * PER_CONVERSATION + i;
      const id = `prop-open-${n}`;
      if (i % 10 === 0) {
        return {
          id,
          kind: "category",
          payload: { id, action: "create", after: { name: `分类 ${n}` } },
          state: "pending",
          at: at + n,
          conversationTitle: `会话 ${c + 1}`,
        };
      }
      return questionRecord(id, n, at + n);
    });
  }
  return { version: 1, byConversation };
}

async function seed(store: Seeded): Promise<void> {
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STORE_KEY, JSON.stringify(store)]);
}

beforeAll(async () => {
  if (!existsSync(`${webDist}/index.html`))
    throw new Error(`${webDist} holds no built interface: run \`pnpm --filter @varnel/web build\` first`);
  server = await startServer({ webDir: webDist });
  const sanitized = serverBinary.includes("/build/debug/");
  console.log(
    `server: ${serverBinary}${sanitized ? " (the sanitizer build: server figures are slower than a release build)" : ""}; ` +
      "headless Chromium on a shared machine, figures are noisy",
  );
  browser = await launchChromium();
  page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}/q/proposals`);
  await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
  await page.getByRole("heading", { name: "提议收件箱", level: 1 }).waitFor({ timeout: WAIT_MS });
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the proposals inbox", () => {
  it("applies a batch of 100 new questions", async () => {
    const samples: number[] = [];
    for (let run = 0; run < BATCH_RUNS; run++) {
      await seed(batchStore(run));
      await page.getByRole("button", { name: "刷新" }).click();
      await page.getByText(`${BATCH} 条待确认`, { exact: true }).waitFor({ timeout: WAIT_MS });
      samples.push(
        await page.evaluate(
          (wait) =>
            new Promise<number>((resolve, reject) => {
              const press = [...document.querySelectorAll("button")].find(
                (b) => b.textContent?.trim() === "全部应用",
              );
              if (!press) return reject(new Error("no 全部应用 button"));
              // Applied proposals leave the default (pending) view: the inbox is left empty.
              const handled = () =>
                [...document.querySelectorAll("p")].some((p) => p.textContent === "没有符合条件的提议。");
              const timer = setTimeout(() => {
                observer.disconnect();
                reject(new Error(`the batch was not handled within ${wait} ms`));
              }, wait);
              const observer = new MutationObserver(() => {
                if (!handled()) return;
                observer.disconnect();
                clearTimeout(timer);
                requestAnimationFrame(() => resolve(performance.now() - started));
              });
              observer.observe(document.body, { childList: true, subtree: true, characterData: true });
              const started = performance.now();
              press.click();
            }),
          WAIT_MS,
        ),
      );
    }
    console.log(figureLine(`inbox, 全部应用 on ${BATCH} new questions to all applied`, samples));
  });

  it("opens with 1 000 stored proposals", async () => {
    const total = CONVERSATIONS * PER_CONVERSATION;
    await seed(largeStore());
    const samples: number[] = [];
    for (let run = 0; run < OPEN_WARMUP + OPEN_RUNS; run++) {
      await page.goto(`${server.url}/dashboard`);
      const link = page.locator('nav a[href$="/q/proposals"]').first();
      await link.waitFor({ timeout: WAIT_MS });
      const shown = await page.evaluate(
        ({ total, wait }) =>
          new Promise<number>((resolve, reject) => {
            const link = document.querySelector<HTMLAnchorElement>('nav a[href$="/q/proposals"]');
            if (!link) return reject(new Error("no inbox link"));
            const arrived = () => document.querySelectorAll('li[id^="proposal-"]').length === total;
            const timer = setTimeout(() => {
              observer.disconnect();
              reject(new Error(`the inbox did not show ${total} items within ${wait} ms`));
            }, wait);
            const observer = new MutationObserver(() => {
              if (!arrived()) return;
              observer.disconnect();
              clearTimeout(timer);
              requestAnimationFrame(() => resolve(performance.now() - started));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            const started = performance.now();
            link.click();
          }),
        { total, wait: WAIT_MS },
      );
      if (run >= OPEN_WARMUP) samples.push(shown);
    }
    console.log(figureLine(`inbox, navigation to ${total} stored proposals shown`, samples));
  });
});
