import { describe, expect, it } from "vitest";
import type { ConversationSummary, Project } from "@/lib/ai";
import { clampTreeHeight, fileIcon, formatFileSize, previewKindLabel, rowIndent } from "./file-panel-view";
import {
  deletedText,
  lastPathSegment,
  projectConversations,
  projectSubtitle,
  projectUpdate,
  unassignedConversations,
} from "./project-view";

const project: Project = {
  id: "p1",
  name: "物理",
  dir: "/home/u/物理",
  archived: false,
  conversationCount: 0,
};
const conversation = (
  id: string,
  projectId: string | null | undefined,
  archived?: boolean,
): ConversationSummary => ({
  id,
  title: id,
  preview: "",
  updatedAt: 0,
  projectId,
  archived,
});

describe("folder names", () => {
  it.each([
    ["/home/u/数学", "数学"],
    ["/home/u/数学/", "数学"],
    ["C:\\Users\\u\\物理\\", "物理"],
    ["/", ""],
    ["", ""],
  ])("%j → %j", (path, name) => expect(lastPathSegment(path)).toBe(name));
});

describe("update records", () => {
  it.each([
    ["unchanged folder sends no dir", " 新名 ", "/home/u/物理", { id: "p1", name: "新名" }],
    ["blank folder sends no dir", "新名", "  ", { id: "p1", name: "新名" }],
    [
      "a new folder is sent trimmed",
      "新名",
      " /home/u/化学 ",
      { id: "p1", name: "新名", dir: "/home/u/化学" },
    ],
  ])("editor: %s", (_name, name, dir, expected) =>
    expect(projectUpdate(project, name, dir)).toEqual(expected),
  );
});

describe("conversation lists", () => {
  const all = [
    conversation("a", "p1"),
    conversation("b", "p1", true),
    conversation("c", "p2"),
    conversation("d", null),
    conversation("e", undefined, true),
  ];
  it("a project lists its conversations that are not archived", () =>
    expect(projectConversations(all, "p1").map((c) => c.id)).toEqual(["a"]));
  it("the unassigned list holds archived ones too", () =>
    expect(unassignedConversations(all).map((c) => c.id)).toEqual(["d", "e"]));
});

describe("texts", () => {
  it.each([
    [3, "已删除项目「物理」，3 个会话转为未归类。"],
    [0, "已删除项目「物理」。"],
  ])("delete with %d unassigned", (n, text) => expect(deletedText("物理", n)).toBe(text));

  it.each([
    [false, false, "2 个会话"],
    [false, true, "2 个会话 · 当前项目"],
    [true, true, "2 个会话 · 已归档"],
  ])("archived %s active %s → %s", (archived, active, text) =>
    expect(projectSubtitle(2, archived, active)).toBe(text),
  );
});

describe("file panel formats", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024, "1.0 MB"],
    [5.25 * 1024 * 1024, "5.3 MB"],
  ])("%d bytes → %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    ["text", "文本"],
    ["document", "文档文本"],
    ["image", "图片"],
    ["binary", "二进制"],
    ["other", "二进制"],
  ])("kind %s → %s", (kind, label) => expect(previewKindLabel(kind)).toBe(label));

  it.each([
    ["a.PNG", "image"],
    ["notes.md", "text"],
    ["paper.docx", "text"],
    ["archive.zip", "file"],
    ["Makefile", "file"],
    [".png", "file"],
  ])("%s shows the %s icon", (name, icon) => expect(fileIcon(name)).toBe(icon));

  it.each([
    [0, 8],
    [2, 36],
  ])("level %d is indented %d px", (level, px) => expect(rowIndent(level)).toBe(px));

  it.each([
    [50, 800, 100],
    [900, 800, 640],
    [300, 200, 160],
    [260, 800, 260],
  ])("tree height %d in a panel of %d → %d", (wanted, panel, height) =>
    expect(clampTreeHeight(wanted, panel)).toBe(height),
  );
});
