import { describe, expect, it } from "vitest";
import type { JSONContent, Paper, Question } from "@/lib/records";
import type { SessionUser } from "@/lib/session";
import {
  dashboardTitle,
  dayText,
  paperCountHint,
  paperCounts,
  paperRow,
  questionRow,
  recentPapers,
} from "./summary";

const user = (fields: Partial<SessionUser>): SessionUser => ({
  id: "u1",
  name: null,
  email: null,
  username: null,
  image: null,
  role: null,
  ...fields,
});

describe("title", () => {
  it.each([
    [user({ name: "王老师", username: "wang", email: "w@x.cn" }), "你好，王老师"],
    [user({ username: "wang", email: "w@x.cn" }), "你好，wang"],
    [user({ email: "w@x.cn" }), "你好，w@x.cn"],
    [user({}), "你好，u1"],
    [null, "工作台"],
  ])("%j → %s", (who, title) => expect(dashboardTitle(who)).toBe(title));
});

describe("paper counts", () => {
  const papers = (...statuses: string[]) => statuses.map((status) => ({ status }));
  it.each([
    [undefined, { total: 0, published: 0, drafts: 0 }, "已发布 0 · 草稿 0"],
    [papers(), { total: 0, published: 0, drafts: 0 }, "已发布 0 · 草稿 0"],
    [
      papers("published", "draft", "published", "draft", "published"),
      { total: 5, published: 3, drafts: 2 },
      "已发布 3 · 草稿 2",
    ],
    [papers("archived", "", "published"), { total: 3, published: 1, drafts: 2 }, "已发布 1 · 草稿 2"],
  ])("%j", (list, counts, hint) => {
    expect(paperCounts(list)).toEqual(counts);
    expect(paperCountHint(paperCounts(list))).toBe(hint);
  });
});

describe("dates", () => {
  it.each([
    ["2026-03-05T12:00:00.000Z", "2026-03-05"],
    ["2026-11-30T12:34:56Z", "2026-11-30"],
    ["not a date", ""],
    ["", ""],
    [null, ""],
    [17, ""],
  ])("%j → %j", (value, text) => expect(dayText(value)).toBe(text));
});

const doc = (...texts: string[]): JSONContent => ({
  type: "doc",
  content: texts.map((text) => ({ type: "paragraph", content: [{ type: "text", text }] })),
});

describe("recent question rows", () => {
  const question = (fields: Partial<Question>) => ({
    id: "q1",
    type: "single_choice" as const,
    title: doc("已知函数"),
    categoryName: "代数",
    createdAt: "2026-03-05T12:00:00Z",
    ...fields,
  });
  it.each([
    ["a titled question in a category", question({}), "已知函数", "代数 · 2026-03-05", "单选题"],
    [
      "paragraphs on one line",
      question({ title: doc("第一段", "第二段") }),
      "第一段 第二段",
      "代数 · 2026-03-05",
      "单选题",
    ],
    [
      "an empty stem",
      question({ title: { type: "doc", content: [] } }),
      "（无标题）",
      "代数 · 2026-03-05",
      "单选题",
    ],
    ["a blank stem", question({ title: doc("  ") }), "（无标题）", "代数 · 2026-03-05", "单选题"],
    [
      "no category",
      question({ categoryName: null, type: "short_answer" }),
      "已知函数",
      "未分类 · 2026-03-05",
      "简答题",
    ],
    ["an invalid date", question({ createdAt: "soon" }), "已知函数", "代数 · ", "单选题"],
  ])("%s", (_case, input, title, detail, typeLabel) =>
    expect(questionRow(input)).toEqual({ id: "q1", title, detail, typeLabel }),
  );
});

describe("recent paper rows", () => {
  const paper = (fields: Partial<Paper>) => ({
    id: "p1",
    title: "期中卷",
    createdAt: "2026-03-05T12:00:00Z",
    totalScore: 100,
    status: "published" as const,
    ...fields,
  });
  it.each([
    ["a total score", paper({}), "2026-03-05 · 总分 100", "已发布"],
    ["a total score of 0", paper({ totalScore: 0, status: "draft" }), "2026-03-05 · 总分 0", "草稿"],
    ["no total score", paper({ totalScore: null }), "2026-03-05", "已发布"],
    ["an invalid date", paper({ createdAt: "", totalScore: 120.5 }), " · 总分 120.5", "已发布"],
  ])("%s", (_case, input, detail, statusLabel) =>
    expect(paperRow(input)).toEqual({
      id: "p1",
      title: "期中卷",
      detail,
      published: statusLabel === "已发布",
      statusLabel,
    }),
  );

  it.each([
    [undefined, []],
    [
      [1, 2, 3],
      [1, 2, 3],
    ],
    [
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
      [1, 2, 3, 4, 5],
    ],
  ])("lists the first five of %j", (list, shown) => expect(recentPapers(list)).toEqual(shown));
});
