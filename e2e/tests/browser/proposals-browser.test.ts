// The proposals inbox in Chromium against a real varnel-server, in browser mode: the notice that no
// local runtime exists, the empty state, stored proposals filtered, a category proposal applied to the
// bank and undone again, a deletion that asks first, and no serious accessibility violation.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { chooseOption } from "../support/select.js";

const suite = browserSuite();

const STORE_KEY = "varnel.desktop.proposals";

const storedProposals = {
  version: 1,
  byConversation: {
    "chat-1": [
      {
        id: "p-cat",
        kind: "category",
        payload: { id: "p-cat", action: "create", after: { name: "收件箱分类" }, reason: "题目需要归类" },
        state: "pending",
        at: 1_700_000_000_000,
        conversationTitle: "整理函数题",
      },
      {
        id: "p-del",
        kind: "question-delete",
        payload: { id: "p-del", questions: [{ id: "q-x", title: "旧题", type: "short_answer" }] },
        state: "pending",
        at: 1_700_000_001_000,
      },
      {
        id: "p-old",
        kind: "question",
        payload: { id: "p-old", question: { type: "short_answer", title: "早已保存的题" } },
        state: "applied",
        at: 1_699_000_000_000,
      },
    ],
  },
};

async function open(seed?: unknown): Promise<Page> {
  const page = await suite.open("/q/proposals");
  await page.getByRole("heading", { name: "提议收件箱", level: 1 }).waitFor();
  await page.evaluate(
    ([key, value]) => (value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value)),
    [STORE_KEY, seed === undefined ? null : JSON.stringify(seed)] as const,
  );
  await page.getByRole("button", { name: "刷新" }).click();
  return page;
}

const categoryNames = async () =>
  ((await suite.api("GET", "/api/q/categories")).json as { name: string }[]).map((c) => c.name);

describe("the proposals inbox in browser mode", () => {
  it("says no local runtime exists, shows the empty state, and cannot ask for a review", async () => {
    const page = await open();
    const notice = page.getByTestId("browser-mode-notice");
    await notice.waitFor();
    expect(await notice.innerText()).toContain("浏览器模式没有本地 AI 运行时");
    expect(await notice.locator("code").innerText()).toBe("pnpm desktop:dev");
    await page.getByText("没有符合条件的提议。").waitFor();
    expect(await page.getByRole("button", { name: "AI 审阅" }).isDisabled()).toBe(true);
    expect(await page.getByRole("link", { name: "提议收件箱" }).count()).toBe(1);
    expect(await seriousViolations(page)).toEqual([]);
  });

  it("filters stored proposals, applies a category to the bank and undoes it", async () => {
    const page = await open(storedProposals);
    await page.getByRole("link", { name: "整理函数题" }).waitFor();
    expect(await page.getByRole("button", { name: "待处理 2" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.getByText("早已保存的题").count()).toBe(0);
    await page.getByRole("button", { name: "全部", exact: true }).click();
    await page.getByText("早已保存的题").waitFor();
    await chooseOption(page.getByLabel("提议类型"), { label: "分类" });
    expect(await page.getByRole("article").count()).toBe(1);
    expect(await seriousViolations(page)).toEqual([]);

    const card = page.getByRole("article", { name: "建议新建分类" });
    expect(await card.innerText()).toContain("理由：题目需要归类");
    await card.getByRole("button", { name: "应用" }).click();
    await card.getByText("已应用").waitFor();
    expect(await categoryNames()).toContain("收件箱分类");

    await page.getByRole("button", { name: "撤销这次写入" }).click();
    await card.getByText("待确认").waitFor();
    expect(await categoryNames()).not.toContain("收件箱分类");
  });

  it("asks before applying a deletion and writes nothing when cancelled; dismissing keeps the card as ignored", async () => {
    const page = await open(storedProposals);
    const card = page.getByRole("article", { name: "建议删除 1 道题" });
    await card.getByRole("button", { name: "确认删除…" }).click();
    const confirm = page.getByRole("dialog");
    expect(await confirm.innerText()).toContain("删除这 1 道题？");
    await confirm.getByRole("button", { name: "取消" }).click();
    expect(await card.getByText("待确认").count()).toBe(1);

    await card.getByRole("button", { name: "忽略" }).click();
    await page.getByRole("button", { name: "待处理 1" }).waitFor();
    const stored = await page.evaluate((key) => localStorage.getItem(key), STORE_KEY);
    const record = JSON.parse(stored ?? "{}").byConversation["chat-1"].find(
      (r: { id: string }) => r.id === "p-del",
    );
    expect(record.state).toBe("dismissed");
  });

  it("applies a batch of new questions together with 全部应用", async () => {
    const question = (id: string, title: string) => ({
      id,
      kind: "question",
      payload: { id, batchId: "batch-1", question: { type: "short_answer", title, answer: "答" } },
      state: "pending",
      at: 1_700_000_002_000,
    });
    const page = await open({
      version: 1,
      byConversation: { "chat-2": [question("b1", "批次题甲"), question("b2", "批次题乙")] },
    });
    await page.getByText("共 2 道").waitFor();
    await page.getByText("2 条待确认").waitFor();
    await page.getByRole("button", { name: "全部应用" }).click();
    await page.getByText("没有符合条件的提议。").waitFor();
    const listed = await suite.api("POST", "/api/q/questions/list", {
      page: 1,
      pageSize: 100,
    });
    const titles = JSON.stringify(listed.json);
    expect(titles).toContain("批次题甲");
    expect(titles).toContain("批次题乙");
  });
});
