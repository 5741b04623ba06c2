// The interface shell in Chromium against a real varnel-server serving the built interface.

import { freePort } from "@varnel/test-support/processes";
import {
  ADMIN,
  bankRequest,
  publishManifest,
  type RunningServer,
  signIn as signInForToken,
  startServer,
} from "@varnel/test-support/varnel-server";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../support/browser.js";
import { webDist } from "../support/paths.js";
import { hostCalls, useDesktopStandIn } from "./desktop-stand-in.js";

let server: RunningServer;
let browser: Browser;
// One context for the file, so the interface's scripts come from the HTTP cache after the first
// test; each test has its own tab (its own session storage) and local storage is cleared after it.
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
  await current?.evaluate(() => localStorage.clear()).catch(() => undefined);
  await current?.close();
  current = null;
});

async function openPage(
  options: { desktop?: boolean; persistent?: boolean; width?: number } = {},
): Promise<Page> {
  current = await context.newPage();
  await current.setViewportSize({ width: options.width ?? 1280, height: 800 });
  if (options.desktop) await useDesktopStandIn(current, options.persistent ?? true);
  return current;
}

async function signIn(page: Page, identity: string) {
  await page.getByLabel("用户名或邮箱").fill(identity);
  await page.getByLabel("密码").fill(ADMIN.password);
  await page.getByRole("button", { name: "登录" }).click();
}

const frame = (page: Page) => page.getByRole("complementary", { name: "侧边栏" });
const path = (at: Page | URL) => {
  const url = at instanceof URL ? at : new URL(at.url());
  return `${url.pathname}${url.search}${url.hash}`;
};
const crumbs = (page: Page) =>
  page.getByRole("navigation", { name: "面包屑" }).getByRole("listitem").allInnerTexts();

describe("sign-in and redirects", () => {
  it("sends a signed-out visit to the sign-in page with the full target, and back after signing in by user name", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/q/papers/p-1?view=print#s2`);
    await page.waitForURL(/\/login/);
    expect(new URL(page.url()).searchParams.get("redirect")).toBe("/q/papers/p-1?view=print#s2");
    await expect(page.getByRole("heading", { name: "欢迎回来" }).isVisible()).resolves.toBe(true);

    await signIn(page, ADMIN.username);
    await page.waitForURL((url) => url.pathname === "/q/papers/p-1");
    expect(path(page)).toBe("/q/papers/p-1?view=print#s2");
    await frame(page).waitFor();
  });

  it("opens / as the sign-in page for the dashboard; signing in by e-mail lands there, and /login then redirects", async () => {
    const page = await openPage();
    await page.goto(server.url);
    await page.waitForURL(/\/login/);
    expect(new URL(page.url()).searchParams.get("redirect")).toBe("/dashboard");
    await signIn(page, ` ${ADMIN.email} `);
    await page.waitForURL((url) => url.pathname === "/dashboard");
    await frame(page).waitFor();
    await page.goto(`${server.url}/login`);
    await page.waitForURL((url) => url.pathname === "/dashboard");
  });

  it("shows the server's refusal and stays on the sign-in page", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/login`);
    await page.getByLabel("用户名或邮箱").fill(ADMIN.username);
    await page.getByLabel("密码").fill("wrong password");
    await page.getByRole("button", { name: "登录" }).click();
    await page.getByRole("alert").waitFor();
    expect(path(page)).toBe("/login");
  });

  it("ignores a redirect target that leaves the site", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/login?redirect=${encodeURIComponent("//evil.example/x")}`);
    await signIn(page, ADMIN.username);
    await page.waitForURL((url) => url.pathname === "/dashboard");
  });
});

describe("frame", () => {
  it("marks the current entry and builds the breadcrumbs", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/q/papers/fast`);
    await signIn(page, ADMIN.username);
    await page.waitForURL((url) => url.pathname === "/q/papers/fast");
    // The frame and the lazily loaded screen render after the address changes: poll until they do.
    await expect.poll(() => crumbs(page)).toEqual(["题库", "试卷", "快速解析"]);

    const current = frame(page).locator('a[aria-current="page"]');
    await expect.poll(() => current.allInnerTexts()).toEqual(["试卷"]);
    await frame(page).getByRole("link", { name: "组卷" }).click();
    await expect.poll(() => current.allInnerTexts()).toEqual(["组卷"]);
    await expect.poll(() => crumbs(page)).toEqual(["题库", "组卷"]);

    await frame(page).getByRole("link", { name: "题目" }).click();
    await expect.poll(() => current.allInnerTexts()).toEqual(["题目"]);
    await expect.poll(() => crumbs(page)).toEqual(["题库", "题目"]);
    await page.goto(`${server.url}/q/import`);
    await page.waitForURL((url) => path(url) === "/q/chat?skill=format_questions");
    await page.goto(`${server.url}/q/tools`);
    await page.waitForURL((url) => path(url) === "/q/chat?panel=tools");

    // An address the interface does not know shows the not-found page, which leads to the questions.
    await page.goto(`${server.url}/q/no-such-screen`);
    await page.getByText("页面不存在").waitFor();
    await page.getByRole("link", { name: "前往题目" }).click();
    await page.waitForURL((url) => url.pathname === "/q/questions");
  });

  it("shows the user, and signs out only after the confirmation", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/settings`);
    await signIn(page, ADMIN.username);
    await frame(page).waitFor();
    const menu = page.getByRole("button", { name: "用户菜单" });
    expect(await menu.innerText()).toContain("管理员");
    await menu.click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("确认退出登录？").waitFor();
    await dialog.getByRole("button", { name: "取消" }).click();
    expect(path(page)).toBe("/settings");

    await menu.click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await page.getByRole("button", { name: "确认退出" }).click();
    await page.waitForURL((url) => url.pathname === "/login");
    await page.goto(`${server.url}/settings`);
    await page.waitForURL(/\/login\?redirect=%2Fsettings/);
  });

  it("collapses the sidebar when the window becomes narrower than 1024 pixels, and does not expand it again", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/q/questions`);
    await signIn(page, ADMIN.username);
    await frame(page).getByText("题库管理系统").waitFor();
    await page.setViewportSize({ width: 900, height: 800 });
    await frame(page).getByText("题库管理系统").waitFor({ state: "detached" });
    await page.setViewportSize({ width: 1400, height: 800 });
    await page.waitForTimeout(100);
    expect(await frame(page).getByText("题库管理系统").count()).toBe(0);
    await page.getByRole("button", { name: "展开侧边栏" }).click();
    await frame(page).getByText("题库管理系统").waitFor();
  });
});

describe("connection", () => {
  it("opens signed in with a stored token while the server is unreachable, and says where to look", async () => {
    const page = await openPage();
    const unreachable = `http://127.0.0.1:${await freePort()}`;
    await page.addInitScript((url) => {
      localStorage.setItem("varnel.desktop.baseUrl", url);
      sessionStorage.setItem("varnel.desktop.sessionToken", "kept-from-before");
    }, unreachable);
    await page.goto(`${server.url}/q/questions`);
    await frame(page).waitFor();
    expect(path(page)).toBe("/q/questions");
    await page.getByText(`无法连接 ${unreachable}：`).waitFor();
    await page.getByText("请检查「设置 → 连接」中的服务器地址").waitFor();
    await page.getByRole("link", { name: "服务器连接异常，打开设置" }).click();
    await page.waitForURL((url) => url.pathname === "/settings");
  });

  it("opens the frame from a stored session at once, and confirms the session in the background", async () => {
    const page = await openPage();
    const token = await signInForToken(server.url);
    let answerCheck = () => {};
    const checkHeld = new Promise<void>((resolve) => {
      answerCheck = resolve;
    });
    // The server is slow to confirm the session: the frame and the screen do not wait for it.
    await page.route("**/api/auth/get-session", async (route) => {
      await checkHeld;
      await route.continue();
    });
    await page.addInitScript(
      (stored) => sessionStorage.setItem("varnel.desktop.sessionToken", stored),
      token,
    );
    await page.goto(`${server.url}/q/questions`);
    await frame(page).waitFor();
    await page.getByRole("heading", { name: "题目" }).waitFor();
    expect(path(page)).toBe("/q/questions");
    const menu = page.getByRole("button", { name: "用户菜单" });
    expect(await menu.innerText()).not.toContain("管理员");

    answerCheck();
    await expect.poll(() => menu.innerText()).toContain("管理员");
    expect(path(page)).toBe("/q/questions");
  });

  it("returns a stored session that the server no longer knows to the sign-in page", async () => {
    const token = await signInForToken(server.url);
    expect((await bankRequest(server.url, token, "POST", "/api/auth/sign-out", {})).status).toBe(200);
    const page = await openPage();
    await page.addInitScript(
      (stored) => sessionStorage.setItem("varnel.desktop.sessionToken", stored),
      token,
    );
    await page.goto(`${server.url}/dashboard`);
    await page.waitForURL((url) => url.pathname === "/login");
    await page.getByRole("heading", { name: "欢迎回来" }).waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem("varnel.desktop.sessionToken"))).toBeNull();
  });
});

describe("desktop credential store", () => {
  it("keeps the token in the host's store, and says so when that store lasts only for this run", async () => {
    const page = await openPage({ desktop: true, persistent: false });
    await page.addInitScript((url) => localStorage.setItem("varnel.desktop.baseUrl", url), server.url);
    await page.goto(`${server.url}/login`);
    await signIn(page, ADMIN.username);
    await page.getByText("系统凭据存储不可用：登录状态只保留到本次关闭客户端。").waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem("varnel.desktop.sessionToken"))).toBeNull();
    const writes = (await hostCalls(page)).filter((call) => call.command === "credential_write");
    expect(writes).toHaveLength(1);
    expect(writes[0]?.args.key).toBe("varnel.desktop.sessionToken");
  });
});

describe("theme", () => {
  it("cycles light → dark → system, follows the platform in system mode, and tells the window", async () => {
    const page = await openPage({ desktop: true });
    await page.addInitScript((url) => localStorage.setItem("varnel.desktop.baseUrl", url), server.url);
    await page.emulateMedia({ colorScheme: "light" });
    await page.goto(`${server.url}/dashboard`);
    await signIn(page, ADMIN.username);
    await frame(page).waitFor();
    const isDark = () => page.evaluate(() => document.documentElement.classList.contains("dark"));
    const toggle = page.getByRole("button", { name: "切换主题" });

    expect(await isDark()).toBe(false); // system, platform light
    await toggle.click(); // light
    expect(await page.evaluate(() => localStorage.getItem("varnel:theme"))).toBe("light");
    await toggle.click(); // dark
    expect(await isDark()).toBe(true);
    expect(await page.evaluate(() => document.documentElement.style.colorScheme)).toBe("dark");
    await toggle.click(); // system again
    expect(await isDark()).toBe(false);
    await page.emulateMedia({ colorScheme: "dark" });
    await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
    await page.mouse.move(0, 0); // a tooltip stays shut after a click until the pointer leaves
    await toggle.hover();
    await page.getByRole("tooltip").getByText("主题：跟随系统（当前深色）（点击切换）").waitFor();

    const themes = (await hostCalls(page))
      .filter((call) => call.command === "window_set_theme")
      .map((call) => call.args.value);
    expect(themes).toEqual(["light", "dark", "light", "dark"]);
  });

  it("applies a stored dark theme before the first frame", async () => {
    const page = await openPage();
    await page.addInitScript(() => localStorage.setItem("varnel:theme", "dark"));
    await page.goto(`${server.url}/login`);
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
  });
});

describe("settings", () => {
  it("starts on the serving server's address; saving it again keeps the session, another address signs out", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/settings`);
    await signIn(page, ADMIN.username);
    const field = page.getByLabel("服务器地址");
    await field.waitFor();
    const save = page.getByRole("button", { name: "保存" });
    expect(await field.inputValue()).toBe(server.url);
    expect(
      await page.getByRole("navigation", { name: "设置分组" }).getByRole("button").allInnerTexts(),
    ).toEqual(["通用", "AI", "花费统计", "归档"]);

    await field.fill(` ${server.url.replace("http://", "")}// `);
    expect(await save.isDisabled()).toBe(true);
    await page.getByText("已保存").waitFor();

    const other = server.url.replace("127.0.0.1", "localhost");
    await field.fill(other);
    await page.getByText("保存后会退出登录").waitFor();
    await save.click();
    await page.waitForURL((url) => url.pathname === "/login");
    expect(await page.evaluate(() => localStorage.getItem("varnel.desktop.baseUrl"))).toBe(other);
    expect(await page.evaluate(() => sessionStorage.getItem("varnel.desktop.sessionToken"))).toBeNull();
  });
});

describe("update notice", () => {
  it("shows a published newer version once per version, opening its download through the host", async () => {
    publishManifest(server, {
      version: "0.4.0",
      platforms: { "linux-x64": { url: "https://downloads.varnel.test/varnel-0.4.0.deb" } },
    });
    const page = await openPage({ desktop: true });
    // The desktop client starts on its built-in address; point it at the test server.
    await page.addInitScript((url) => localStorage.setItem("varnel.desktop.baseUrl", url), server.url);
    await page.goto(`${server.url}/login`);
    await signIn(page, ADMIN.username);
    const notice = page.getByText(
      "发现桌面端新版本 v0.4.0，当前 v0.3.0。 下载后手动安装，题库和会话数据不会丢失。",
    );
    await notice.waitFor();
    await page.getByRole("button", { name: "下载 v0.4.0" }).click();
    await page.getByRole("button", { name: "忽略此版本" }).click();
    await notice.waitFor({ state: "detached" });
    const opened = (await hostCalls(page)).filter((call) => call.command === "opener_open_url");
    expect(opened.map((call) => call.args.url)).toEqual(["https://downloads.varnel.test/varnel-0.4.0.deb"]);

    // Dismissed: gone after a restart; a different version brings it back.
    await page.reload();
    await frame(page).waitFor();
    await page.getByRole("button", { name: "切换主题" }).waitFor();
    await page.waitForTimeout(300);
    expect(await notice.count()).toBe(0);
    publishManifest(server, { version: "0.5.0", platforms: {} });
    await page.reload();
    await page.getByText("发现桌面端新版本 v0.5.0，当前 v0.3.0。", { exact: false }).waitFor();

    // The manual check on the general tab finds the same version.
    await page.goto(`${server.url}/settings`);
    await page.getByRole("button", { name: "检查更新" }).click();
    await page.getByText("发现新版本 v0.5.0").waitFor();
    await page.getByRole("button", { name: "下载 v0.5.0" }).first().waitFor();
  });

  it("stays hidden in browser mode", async () => {
    publishManifest(server, { version: "0.6.0", platforms: {} });
    const page = await openPage();
    await page.goto(`${server.url}/settings`);
    await signIn(page, ADMIN.username);
    await page.getByRole("button", { name: "检查更新" }).click();
    await page.getByText("当前 v0.3.0，未发现更新（或无法连接更新服务）").waitFor();
    expect(await page.getByText("发现桌面端新版本").count()).toBe(0);
  });
});
