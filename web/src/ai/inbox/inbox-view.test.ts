// Grouping and filtering the stored proposals, and the AI review's request and answer.
import { describe, expect, it } from "vitest";
import type { ProposalStore, StoredProposal } from "../proposals/proposal-store";
import {
  allGroups,
  DEFAULT_FILTERS,
  type InboxFilters,
  inboxEntries,
  openCount,
  reviewedRecords,
  reviewItems,
  verdictCounts,
  visibleGroups,
} from "./inbox-view";

const rec = (
  id: string,
  kind: StoredProposal["kind"],
  state: StoredProposal["state"],
  at: number,
  payload: object = {},
): StoredProposal => ({
  id,
  kind,
  state,
  at,
  payload: payload as Record<string, unknown>,
});

const newQuestion = rec("q1", "question", "pending", 5, { question: { title: "题".repeat(130) } });
const textChange = rec("u1", "question-update", "dismissed", 8, {
  title: "改",
  content: { changed: ["answer"], before: { answer: "1" }, after: { answer: "2" } },
});
const store: ProposalStore = {
  version: 1,
  byConversation: {
    old: [newQuestion, rec("d1", "question-delete", "failed", 1, { questions: [{}, {}] })],
    new: [
      {
        ...rec("c1", "category", "applied", 9, { action: "create", after: { name: "函数" } }),
        conversationTitle: "会话乙",
      },
      textChange,
      rec("u2", "question-update", "pending", 7, { title: "改二" }),
    ],
  },
};

describe("inbox groups", () => {
  const groups = allGroups(
    store,
    new Map([
      ["old", "会话甲"],
      ["new", "不用"],
    ]),
  );

  it("orders groups by their newest item and items oldest first, titled from the records, then the conversations", () => {
    expect(groups.map((g) => [g.title, g.items.map((i) => i.id)])).toEqual([
      ["会话乙", ["u2", "u1", "c1"]],
      ["会话甲", ["d1", "q1"]],
    ]);
    expect(allGroups(store, new Map())[1]?.title).toBe("未命名会话");
  });

  it.each([
    ["the default shows pending and failed", DEFAULT_FILTERS, [["u2"], ["d1", "q1"]]],
    ["已处理 shows applied and dismissed", { ...DEFAULT_FILTERS, state: "done" }, [["u1", "c1"]]],
    ["全部 with a kind", { state: "all", kind: "question-update", conversation: "" }, [["u2", "u1"]]],
    ["one source conversation", { ...DEFAULT_FILTERS, conversation: "old" }, [["d1", "q1"]]],
    ["nothing left hides every group", { state: "done", kind: "paper", conversation: "" }, []],
  ] satisfies [string, InboxFilters, string[][]][])("%s", (_name, filters, ids) => {
    expect(visibleGroups(groups, filters).map((g) => g.items.map((i) => i.id))).toEqual(ids);
  });

  it("counts open proposals and the verdicts of open reviewed ones only", () => {
    expect(openCount(groups)).toBe(3);
    expect(verdictCounts(groups)).toBeNull();
    const reviewed = allGroups(
      {
        version: 1,
        byConversation: {
          a: [
            { ...rec("x", "question", "pending", 1), aiReview: { verdict: "approve", reasons: [] } },
            { ...rec("y", "question", "applied", 2), aiReview: { verdict: "ignore", reasons: [] } },
          ],
        },
      },
      new Map(),
    );
    expect(verdictCounts(reviewed)).toEqual({ approve: 1, ignore: 0, uncertain: 0 });
  });
});

describe("AI review", () => {
  it("sends every open proposal whatever the filters, with summaries and a change's detail", () => {
    expect(reviewItems(store)).toEqual([
      { id: "q1", kind: "题目", summary: `新增题目：${"题".repeat(120)}` },
      { id: "d1", kind: "删除题目", summary: "删除题目：2 道" },
      { id: "u2", kind: "题目修改", summary: "修改题目：改二" },
    ]);
    const detailed: ProposalStore = {
      version: 1,
      byConversation: { a: [{ ...textChange, state: "pending" }] },
    };
    expect(JSON.parse(reviewItems(detailed)[0]?.detail ?? "")).toEqual({
      before: { answer: "1" },
      after: { answer: "2" },
      changed: ["answer"],
    });
  });

  it("stores a review beside its proposal and ignores unknown ids", () => {
    const out = reviewedRecords(store, {
      model: "m",
      reviews: [
        { id: "q1", verdict: "approve", reasons: ["清楚"], riskFlags: ["x"] },
        { id: "nope", verdict: "ignore", reasons: [] },
      ],
    });
    expect(out).toEqual([
      {
        conversationId: "old",
        record: {
          ...newQuestion,
          aiReview: { verdict: "approve", reasons: ["清楚"], riskFlags: ["x"] },
        },
      },
    ]);
    expect(out[0]?.record.state).toBe("pending");
  });
});

describe("inboxEntries", () => {
  const q = (id: string, batchId?: string) => rec(id, "question", "pending", 0, batchId ? { batchId } : {});
  it("gathers new questions of one batch at the first of them and leaves a lone batch member single", () => {
    const entries = inboxEntries([
      q("a", "b1"),
      q("x"),
      q("b", "b1"),
      q("c", "b2"),
      rec("u", "question-update", "pending", 0, { batchId: "b1" }),
    ]);
    expect(entries.map((e) => (e.kind === "batch" ? e.records.map((r) => r.id) : e.record.id))).toEqual([
      ["a", "b"],
      "x",
      "c",
      "u",
    ]);
  });
});
