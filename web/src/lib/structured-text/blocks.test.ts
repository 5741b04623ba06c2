import type { JSONContent } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { firstText, isEmptyBlock, prefixBlocks, stripMarker } from "./blocks";
import { ANSWER_MARKER } from "./markers";

const text = (value: string, marks?: JSONContent["marks"]): JSONContent =>
  marks ? { type: "text", text: value, marks } : { type: "text", text: value };
const p = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const image: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };

describe("isEmptyBlock", () => {
  it.each<[string, JSONContent, boolean]>([
    ["a paragraph without content", { type: "paragraph" }, true],
    ["white space and a no-break space", p(text(" \u00a0\t")), true],
    ["text", p(text(" x ")), false],
    ["an image", p(image), false],
    ["a block formula", { type: "math", attrs: { latex: "" } }, false],
    ["an inline formula", p(text(" "), { type: "mathInline", attrs: { latex: "x" } }), false],
    ["a horizontal rule", { type: "horizontalRule" }, false],
    [
      "a nested list holding text",
      { type: "bulletList", content: [{ type: "listItem", content: [p(text("x"))] }] },
      false,
    ],
    ["a nested empty list", { type: "bulletList", content: [{ type: "listItem", content: [p()] }] }, true],
  ])("%s", (_, block, empty) => expect(isEmptyBlock(block)).toBe(empty));
});

describe("firstText", () => {
  it.each<[string, JSONContent, string]>([
    ["a paragraph", p(text("A. x"), text("y")), "A. x"],
    [
      "a list descends into first children",
      { type: "orderedList", content: [{ type: "listItem", content: [p(text("1. a"))] }] },
      "1. a",
    ],
    ["an image first ends the walk", p(image, text("A. x")), ""],
    ["an empty paragraph", { type: "paragraph" }, ""],
  ])("%s", (_, block, expected) => expect(firstText(block)).toBe(expected));
});

describe("stripMarker", () => {
  it("removes the marker and the white space after it, leaving the input as it was", () => {
    const block = p(text("  答案：  B"), text(" 与 C"));
    expect(stripMarker(block, ANSWER_MARKER)).toEqual(p(text("B"), text(" 与 C")));
    expect(block).toEqual(p(text("  答案：  B"), text(" 与 C")));
  });
  it("drops a first text that held only the marker", () => {
    expect(stripMarker(p(text("答案："), image), ANSWER_MARKER)).toEqual(p(image));
  });
});

describe("prefixBlocks", () => {
  const bold = [{ type: "bold" }];
  it.each<[string, JSONContent[], JSONContent[]]>([
    ["no blocks", [], [p(text("答案："))]],
    ["plain first text", [p(text("B")), p(text("x"))], [p(text("答案：B")), p(text("x"))]],
    ["marked first text", [p(text("B", bold))], [p(text("答案："), text("B", bold))]],
    ["an image first", [p(image)], [p(text("答案："), image)]],
    ["an empty paragraph", [{ type: "paragraph" }], [p(text("答案："))]],
    [
      "a heading",
      [{ type: "heading", attrs: { level: 2 }, content: [text("B")] }],
      [{ type: "heading", attrs: { level: 2 }, content: [text("答案：B")] }],
    ],
    [
      "another block",
      [{ type: "math", attrs: { latex: "x" } }],
      [p(text("答案：")), { type: "math", attrs: { latex: "x" } }],
    ],
  ])("%s", (_, blocks, expected) => expect(prefixBlocks(blocks, "答案：")).toEqual(expected));
});
