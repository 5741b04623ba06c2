import { describe, expect, it } from "vitest";
import type { Capability } from "@/lib/ai";
import { moveHighlight, slashAnchor, slashEntries, submitAction, textBeforeSlash } from "./composer-input";

const format: Capability = {
  id: "format_questions",
  title: "格式化题目",
  description: "把文字整理成题目",
  textLabel: "",
  textPlaceholder: "",
  options: "",
  result: "drafts",
  modelInvocable: true,
};
const outline: Capability = { ...format, id: "outline", title: "提纲", description: "列提纲" };
const capabilities = [format, outline];
const open = { skillSelected: false, dismissed: false };

describe("slash menu", () => {
  it.each<[string, string, string[] | null]>([
    ["at the start: the built-in command and every skill", "/", ["新对话", "格式化题目", "提纲"]],
    ["after a word and a space: skills only", "请 /", ["格式化题目", "提纲"]],
    ["filtered by keyword with dashes", "/FORMAT-q", ["格式化题目"]],
    ["filtered by the built-in's keywords", "/clear", ["新对话"]],
    ["a space after the slash closes it", "请 / 好", null],
    ["a slash inside a word opens none", "a/b", null],
    ["no slash", "你好", null],
  ])("%s", (_name, text, names) => {
    expect(slashEntries(text, capabilities, open)?.map((e) => e.name) ?? null).toEqual(names);
  });

  it("stays hidden while a skill is selected or the menu was dismissed", () => {
    expect(slashEntries("/", capabilities, { skillSelected: true, dismissed: false })).toBeNull();
    expect(slashEntries("/", capabilities, { skillSelected: false, dismissed: true })).toBeNull();
  });

  it("anchors on the last slash and hands the text before it to a chosen skill", () => {
    expect(slashAnchor("a /b /c")).toBe(5);
    expect(textBeforeSlash("  整理这段 /格式")).toBe("整理这段");
  });

  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [0, 0, 1, 0],
  ] as const)("moves the highlight from %d of %d by %d to %d", (from, count, step, to) => {
    expect(moveHighlight(from, count, step)).toBe(to);
  });
});

describe("submit", () => {
  const staged = [
    { path: "/w/a.md", name: "a.md" },
    { path: "/w/b.txt", name: "b.txt" },
  ];
  it.each<[string, string, typeof staged, ReturnType<typeof submitAction>]>([
    ["an empty box sends nothing", "   ", [], { kind: "nothing" }],
    ["a lone slash only hides the menu", " / ", [], { kind: "hide-menu" }],
    [
      "slash and a skill's title selects it",
      "/格式化题目 ",
      [],
      { kind: "select-skill", capability: format },
    ],
    ["a skill's keyword selects it", "format-questions", [], { kind: "select-skill", capability: format }],
    ["text is sent trimmed", "  你好 \n", [], { kind: "send", message: "你好" }],
    [
      "staged files with an empty box send the files block",
      "",
      staged,
      { kind: "send", message: "[待读取文件]\n- /w/a.md\n- /w/b.txt\n请先用 read 读取这些文件，再回答。" },
    ],
    [
      "staged files follow the text; a title is then sent, not selected",
      "/格式化题目",
      staged.slice(0, 1),
      { kind: "send", message: "/格式化题目\n\n[待读取文件]\n- /w/a.md\n请先用 read 读取这些文件，再回答。" },
    ],
  ])("%s", (_name, text, files, expected) => {
    expect(submitAction(text, files, capabilities)).toEqual(expected);
  });
});
