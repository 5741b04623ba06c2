import { describe, expect, it } from "vitest";
import { splitMarkdownBlocks } from "./markdown-blocks";

describe("splitting a streaming reply into blocks", () => {
  it.each<[string, string, string[]]>([
    ["paragraphs", "甲\n\n乙\n\n丙", ["甲", "乙", "丙"]],
    ["several blank lines", "甲\n\n\n乙", ["甲", "乙"]],
    ["a heading and a paragraph", "# 标题\n\n正文", ["# 标题", "正文"]],
    ["a blank line inside a code fence", "```ts\na\n\nb\n```\n\n后文", ["```ts\na\n\nb\n```", "后文"]],
    [
      "a tilde fence not closed by backticks",
      "~~~\na\n\n```\n\nb\n~~~\n\nc",
      ["~~~\na\n\n```\n\nb\n~~~", "c"],
    ],
    ["a loose list stays one block", "- 一\n\n- 二\n\n  续\n\n1. 三", ["- 一\n\n- 二\n\n  续\n\n1. 三"]],
    ["an indented continuation", "段\n\n    代码", ["段\n\n    代码"]],
    ["an unfinished last block", "甲\n\n乙正在", ["甲", "乙正在"]],
    ["a trailing blank line", "甲\n\n", ["甲\n\n"]],
    ["nothing yet", "", [""]],
  ])("%s", (_name, text, blocks) => {
    expect(splitMarkdownBlocks(text)).toEqual(blocks);
  });
});
