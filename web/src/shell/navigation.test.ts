import { describe, expect, it } from "vitest";
import { bankGroup } from "./frame/nav-groups";
import { breadcrumbsFor, isEntryCurrent, type NavEntry } from "./navigation";

const entry = (title: string) => bankGroup.entries.find((e) => e.title === title) as NavEntry;

describe("current entry", () => {
  it.each([
    ["试卷", "/q/papers", true],
    ["试卷", "/q/papers/abc", true],
    ["试卷", "/q/papers/assemble", false],
    ["试卷", "/q/papers/assemble/x", false],
    ["试卷", "/q/papersx", false],
    ["组卷", "/q/papers/assemble", true],
    ["题目", "/q/questions/new", true],
    ["分类", "/q/questions", false],
  ])("%s on %s is %s", (title, path, current) => expect(isEntryCurrent(entry(title), path)).toBe(current));
});

describe("breadcrumbs", () => {
  it.each([
    ["/q/papers/fast", null, [["题库"], ["试卷", "/q/papers"], ["快速解析"]]],
    ["/q/papers/assemble", null, [["题库"], ["组卷"]]],
    ["/q/questions", null, [["题库"], ["题目"]]],
    ["/q/questions/new", null, [["题库"], ["题目", "/q/questions"], ["新增"]]],
    ["/q/questions/42", null, [["题库"], ["题目", "/q/questions"], ["详情"]]],
    ["/q/questions/42/edit", "  函数题  ".trim(), [["题库"], ["题目", "/q/questions"], ["函数题"]]],
    ["/dashboard", null, [["概览"]]],
    ["/settings", null, [["设置"]]],
    ["/q/projects/p1", null, [["项目"]]],
    ["/nowhere", null, []],
  ])("on %s (title %j)", (path, title, expected) => {
    const crumbs = breadcrumbsFor(path, [bankGroup], title).map((c) => (c.to ? [c.title, c.to] : [c.title]));
    expect(crumbs).toEqual(expected);
  });
});
