// @vitest-environment node
/// <reference types="node" />
import "./node-page";
// The drafts review in a run card, clicked through against a real varnel-server: selection shortcuts,
// the save's bank writes and banner, the marks it leaves, and the local copy written after it.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { SkillDraft } from "@varnel/protocol";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "@/components/ui/tooltip";
import { createHttpQApi, type QApi } from "@/lib/qapi";
import { QApiProvider } from "@/lib/qapi/provider";
import { type ProposalChat, ProposalChatProvider } from "../transcript/chat-context";
import type { SkillRunItem, TranscriptItem } from "../transcript/transcript";
import { DraftReviewPanel } from "./draft-review";
import { DRAFTS_KEY, readDraftStore } from "./draft-store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

let server: RunningServer;
let api: QApi;
let root: Root | null = null;

beforeAll(async () => {
  server = await startServer();
  const token = await signIn(server.url);
  api = createHttpQApi({ baseUrl: server.url, token: () => token });
});

afterAll(async () => {
  await server?.stop();
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  localStorage.removeItem(DRAFTS_KEY);
});

const draft = (id: string, title: string, severity?: "error" | "warning"): SkillDraft => ({
  id,
  question: { type: "short_answer", title, answer: "答" },
  issues: severity ? [{ code: "c", severity, message: `${title}的问题` }] : [],
  source: { documentName: "讲义", paragraphs: [1, 3], page: 2 },
});

function mount(run: SkillRunItem, before: TranscriptItem[] = []) {
  const seen = { banners: [] as string[], runs: [] as SkillRunItem[] };
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const queries = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const renderWith = (item: SkillRunItem) => {
    const chat: ProposalChat = {
      transcript: [...before, item],
      onChange: () => undefined,
      onBanner: (text) => {
        if (text !== "") seen.banners.push(text);
      },
      chatId: "chat-1",
      onRunChange: (next) => {
        seen.runs.push(next);
        renderWith(next);
      },
    };
    root?.render(
      <QueryClientProvider client={queries}>
        <QApiProvider qApi={api}>
          <TooltipProvider>
            <ProposalChatProvider value={chat}>
              <DraftReviewPanel item={item} />
            </ProposalChatProvider>
          </TooltipProvider>
        </QApiProvider>
      </QueryClientProvider>,
    );
  };
  act(() => renderWith(run));
  return { container, seen };
}

const byText = (container: HTMLElement, text: string) =>
  [...container.querySelectorAll("button")].find(
    (button) => button.textContent === text,
  ) as HTMLButtonElement;
const checks = (container: HTMLElement) =>
  [...container.querySelectorAll<HTMLInputElement>('input[aria-label="选择该题"]')].map((box) => box.checked);

describe("drafts review", () => {
  it("selects the usable drafts, saves them without a category and marks them saved", async () => {
    const run: SkillRunItem = {
      kind: "skill",
      id: "run-1",
      runId: "run-1",
      capabilityId: "generate",
      documentName: "讲义",
      state: "done",
      drafts: [
        draft("d1", "评审第一题"),
        draft("d2", "评审第二题", "error"),
        draft("d3", "评审第三题", "warning"),
      ],
    };
    const { container, seen } = mount(run);
    expect(container.textContent).toContain("共 3 题");
    expect(container.textContent).toContain("需修正 1");
    expect(container.textContent).toContain("来源：讲义 · 第 2–4 段 · 第 2 页");
    expect(container.textContent).toContain("未选分类 → 存为「未分类」");

    act(() => byText(container, "仅选可用项").click());
    expect(checks(container)).toEqual([true, false, true]);
    const save = byText(container, "保存所选（2）");
    await act(async () => {
      save.click();
      await vi.waitFor(() => expect(seen.banners).toHaveLength(1), { timeout: 20_000 });
    });
    expect(seen.banners).toEqual(["已保存 2 题到题库。未指定分类，可在题目里逐个调整。"]);
    expect(container.textContent).toContain("已保存 2");
    expect(byText(container, "保存所选（0）").disabled).toBe(true);

    const listed = await api.listQuestions({ page: 1, pageSize: 50, filters: { search: "评审" } });
    expect(listed.data.length).toBe(2);
    expect(readDraftStore(localStorage).byConversation["chat-1"]?.[0]).toMatchObject({
      runId: "run-1",
      excluded: ["d2"],
      saved: { d1: { status: "saved" }, d3: { status: "saved" } },
    });
  });

  it("says so when a run found no questions", () => {
    const { container } = mount({
      kind: "skill",
      id: "run-2",
      runId: "run-2",
      capabilityId: "generate",
      documentName: "讲义",
      state: "done",
      drafts: [],
    });
    expect(container.textContent).toBe("这一段没有识别出题目。可以调整题型或附加要求后重新整理。");
  });

  it("holds the save back while a new category proposed in this turn waits", () => {
    const category: TranscriptItem = {
      kind: "category-proposal",
      id: "p1",
      proposal: { id: "p1", action: "create", after: { name: "新类别" } },
      state: "pending",
      at: 1,
    };
    const { container } = mount(
      {
        kind: "skill",
        id: "run-3",
        runId: "run-3",
        capabilityId: "generate",
        documentName: "讲义",
        state: "done",
        drafts: [draft("d1", "等待的题")],
      },
      [category],
    );
    expect(byText(container, "先应用分类").disabled).toBe(true);
  });

  it("edits a draft in the dialog: a new option after A and B is C, and the edit shows in the entry", () => {
    const choice: SkillDraft = {
      ...draft("d1", "选择题"),
      question: {
        type: "single_choice",
        title: "选择题",
        options: [
          { label: "A", text: "甲", isAnswer: true },
          { label: "B", text: "乙", isAnswer: false },
        ],
      },
    };
    const { container, seen } = mount({
      kind: "skill",
      id: "run-4",
      runId: "run-4",
      capabilityId: "generate",
      documentName: "讲义",
      state: "done",
      drafts: [choice],
    });
    act(() => byText(container, "编辑").click());
    act(() => byText(document.body, "添加选项").click());
    const label = document.body.querySelector<HTMLInputElement>('input[aria-label="选项 3 字母"]');
    expect(label?.value).toBe("C");
    act(() => byText(document.body, "保存修改").click());
    expect(seen.runs.at(-1)?.edits).toEqual({
      d1: {
        ...choice.question,
        options: [...(choice.question.options ?? []), { label: "C", text: "", isAnswer: false }],
      },
    });
    expect(container.textContent).toContain("C. ");
  });

  it("marks a draft the bank already holds and leaves it unselected once, so selecting it again sticks", async () => {
    const stem =
      "植物进行光合作用时，把二氧化碳和水转化为储存能量的有机物，同时释放氧气。请写出它的主要产物。";
    await api.createQuestion({
      type: "short_answer",
      title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: stem }] }] },
      answer: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "答" }] }] },
      analysis: null,
    });
    const { container } = mount({
      kind: "skill",
      id: "run-5",
      runId: "run-5",
      capabilityId: "generate",
      documentName: "讲义",
      state: "done",
      drafts: [draft("d1", stem), draft("d2", "地球自转一周所用的时间大约是多少小时？请说明理由。")],
    });
    await act(async () => {
      await vi.waitFor(() => expect(container.textContent).toMatch(/疑似重复 (9[5-9]|100)%/), {
        timeout: 20_000,
      });
    });
    expect(container.textContent?.match(/疑似重复/g)).toHaveLength(1);
    expect(checks(container)).toEqual([false, true]);
    act(() => container.querySelector<HTMLInputElement>('input[aria-label="选择该题"]')?.click());
    expect(checks(container)).toEqual([true, true]);
  });
});
