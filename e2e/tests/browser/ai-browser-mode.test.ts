// The chat view in a plain browser, where no local AI runtime exists: each chat route shows its notice
// with the desktop command instead of failing, the composer cannot send, the side sheets explain
// themselves, and no screen has a serious accessibility violation.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";

const suite = browserSuite();
let errors: string[] = [];

async function open(path: string): Promise<Page> {
  const page = await suite.newPage();
  errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${suite.server.url}${path}`);
  await signInIfAsked(page);
  return page;
}

/** The chat view's side sheets (the sidebar is a landmark of its own). */
const sheets = (page: Page) => page.getByRole("complementary", { name: /技能中心|工具中心|项目文件/ });

const CHAT_NOTICE = "浏览器模式没有本地 AI 运行时。请用 pnpm desktop:dev";

describe("the chat view in browser mode", () => {
  it.each([
    ["/q/chat", "/q/chat", null],
    ["/q/chat/chat-abc-123456", "/q/chat/chat-abc-123456", null],
    ["/q/chat?panel=skills", "/q/chat", "技能中心"],
    ["/q/tools", "/q/chat", "工具中心"],
    ["/q/chat?panel=nonsense", "/q/chat", null],
  ])("%s shows the notice and a composer that cannot send", async (path, landed, sheet) => {
    const page = await open(path);
    const notice = page.getByTestId("browser-mode-notice").first();
    await notice.waitFor();
    expect(await notice.innerText()).toContain(CHAT_NOTICE);
    expect(await notice.locator("code").innerText()).toBe("pnpm desktop:dev");
    expect(new URL(page.url()).pathname).toBe(landed);

    const box = page.getByRole("textbox", { name: "消息" });
    expect(await box.getAttribute("placeholder")).toBe("配置模型后才能发送");
    expect(await box.isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "发送" }).isDisabled()).toBe(true);
    await page.getByRole("heading", { name: "今天想做点什么？" }).waitFor();
    expect(await page.getByText("未选择项目，文件写入临时目录：首次使用后创建。").count()).toBe(1);

    if (sheet) {
      const aside = page.getByRole("complementary", { name: sheet });
      await aside.getByRole("heading", { name: sheet }).waitFor();
      await aside.getByText("浏览器模式没有本地 AI 运行时，读不到").waitFor();
    } else {
      expect(await sheets(page).count()).toBe(0);
    }
    expect(await seriousViolations(page)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("lists the conversation group with no rows and closes a sheet back to the bare route", async () => {
    const page = await open("/q/chat?panel=tools");
    const nav = page.getByRole("navigation").first();
    await nav.getByRole("link", { name: "新对话" }).waitFor();
    expect(await nav.getByRole("link", { name: "技能" }).getAttribute("href")).toBe("/q/chat?panel=skills");
    await page.getByRole("complementary", { name: "工具中心" }).waitFor();
    await page.getByRole("button", { name: "关闭面板" }).click();
    await sheets(page).waitFor({ state: "detached" });
    expect(new URL(page.url()).search).toBe("");
  });
});
