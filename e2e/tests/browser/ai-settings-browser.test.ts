// The AI settings tabs and the project screens in a plain browser, where no local AI runtime exists:
// each shows its browser-mode notice with the desktop command instead of failing, and has no serious
// accessibility violation.
import { AxeBuilder } from "@axe-core/playwright";
import { ADMIN, type RunningServer, startServer } from "@varnel/test-support/varnel-server";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../support/browser.js";
import { webDist } from "../support/paths.js";

let server: RunningServer;
let browser: Browser;
let context: BrowserContext;
let current: Page | null = null;

beforeAll(async () => {
  server = await startServer({ webDir: webDist });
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

async function open(path: string): Promise<Page> {
  const page = await context.newPage();
  current = page;
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${server.url}${path}`);
  if (await page.getByLabel("用户名或邮箱").isVisible()) {
    await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
    await page.getByLabel("密码").fill(ADMIN.password);
    await page.getByRole("button", { name: "登录" }).click();
  }
  return page;
}

const seriousViolations = async (page: Page) =>
  (await new AxeBuilder({ page }).analyze()).violations
    .filter((v) => v.impact === "critical" || v.impact === "serious")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);

describe("AI screens in browser mode", () => {
  it.each([
    ["/settings?tab=ai", "设置", "浏览器模式下无法读取本地 AI 运行时"],
    ["/settings?tab=usage", "设置", "浏览器模式下无法读取本地 AI 运行时的会话用量与花费"],
    ["/settings?tab=archive", "设置", "浏览器模式下无法读取本地 AI 运行时里归档的项目与对话"],
    ["/q/projects", "项目", "浏览器模式没有本地 AI 运行时，无法读取或创建项目"],
    ["/q/projects/new", "新建项目", "浏览器模式没有本地 AI 运行时，无法读取或创建项目"],
    ["/q/projects/some-project", null, "浏览器模式没有本地 AI 运行时，无法读取或创建项目"],
  ])("%s shows the notice with the desktop command", async (path, heading, reason) => {
    const page = await open(path);
    const notice = page.getByTestId("browser-mode-notice");
    await notice.waitFor();
    expect(await notice.innerText()).toContain(reason);
    expect(await notice.locator("code").innerText()).toBe("pnpm desktop:dev");
    if (heading) await page.getByRole("heading", { name: heading, exact: true, level: 1 }).waitFor();
    expect(await seriousViolations(page)).toEqual([]);
  });

  it("switches between the settings tabs through the tab bar", async () => {
    const page = await open("/settings");
    const tabs = page.getByRole("navigation", { name: "设置分组" });
    await tabs.getByRole("button", { name: "花费统计" }).click();
    await page.getByTestId("browser-mode-notice").waitFor();
    expect(new URL(page.url()).searchParams.get("tab")).toBe("usage");
    expect(await tabs.getByRole("button", { name: "花费统计" }).getAttribute("aria-current")).toBe("page");
    await tabs.getByRole("button", { name: "通用" }).click();
    await page.getByRole("region", { name: "连接" }).waitFor();
    expect(new URL(page.url()).searchParams.has("tab")).toBe(false);
  });
});
