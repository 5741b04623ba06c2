import { Editor, type JSONContent } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { insertBlock } from "./insert-block";
import { documentExtensions } from "./schema";

const p = (text: string): JSONContent => ({ type: "paragraph", content: [{ type: "text", text }] });
const math = (latex: string): JSONContent => ({ type: "math", attrs: { latex } });
const image: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function run(start: JSONContent[], ...steps: ((current: Editor) => void)[]): string[] {
  editor = new Editor({
    element: document.createElement("div"),
    extensions: documentExtensions(),
    content: { type: "doc", content: start },
  });
  const current = editor;
  current.commands.focus("end");
  for (const step of steps) step(current);
  return ((current.getJSON().content ?? []) as JSONContent[]).map((node) =>
    node.type === "paragraph" ? `p:${(node.content ?? []).map((n) => n.text).join("")}` : `${node.type}`,
  );
}

describe("insertBlock", () => {
  it.each<[string, JSONContent[], ((current: Editor) => void)[], string[]]>([
    [
      "two formulas and a picture one after another, then typing",
      [p("化简：")],
      [
        (e) => insertBlock(e, math("a")),
        (e) => insertBlock(e, math("b")),
        (e) => insertBlock(e, image),
        (e) => e.commands.insertContent("完"),
      ],
      ["p:化简：", "math", "math", "image", "p:完"],
    ],
    [
      "a selected formula stays, the picture goes after it",
      [p("甲"), math("x"), p("乙")],
      [(e) => e.commands.setNodeSelection(3), (e) => insertBlock(e, image)],
      ["p:甲", "math", "image", "p:乙"],
    ],
  ])("%s", (_, start, steps, blocks) => {
    expect(run(start, ...steps)).toEqual(blocks);
  });
});
