// The AI settings tabs and the project screens in a plain browser, where no local AI runtime exists:
// each shows its browser-mode notice with the desktop command instead of failing, and has no serious
// accessibility violation.
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";

const suite = browserSuite();
const open = (path: string) => suite.open(path);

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
