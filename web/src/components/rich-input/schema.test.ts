import { Editor, generateHTML, generateJSON } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records/content";
import { documentExtensions } from "./schema";

const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
const para = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const text = (value: string): JSONContent => ({ type: "text", text: value });
const math = (latex: string): JSONContent => ({ type: "math", attrs: { latex } });
const mathInline = (latex: string): JSONContent => ({ type: "mathInline", attrs: { latex } });

describe("formula HTML", () => {
  it.each([
    ["a block formula", doc(math("\\frac{a}{b}")), '<div data-type="math" latex="\\frac{a}{b}"></div>'],
    [
      "an inline formula",
      doc(para(text("设 "), mathInline("x^2"))),
      '<p>设 <span data-type="math-inline" data-latex="x^2" latex="x^2"></span></p>',
    ],
  ])("writes %s", (_case, json, html) => {
    expect(generateHTML(json, documentExtensions())).toBe(html);
  });

  it.each([
    ["a div of type math", '<div data-type="math" latex="a+b"></div>', doc(math("a+b"))],
    ["a div with only data-latex", '<div data-type="math" data-latex="c"></div>', doc(math("c"))],
    [
      "a span of type math-inline, latex before data-latex",
      '<p>x <span data-type="math-inline" data-latex="old" latex="new"></span></p>',
      doc(para(text("x "), mathInline("new"))),
    ],
    [
      "a span of type math",
      '<p><span data-type="math" data-latex="\\alpha"></span></p>',
      doc(para(mathInline("\\alpha"))),
    ],
  ])("reads %s", (_case, html, json) => {
    expect(generateJSON(html, documentExtensions())).toEqual(json);
  });

  it("keeps a document's formulas through HTML and back", () => {
    const original = doc(math("\\sum_{i=1}^n i"), para(text("且 "), mathInline('a<b & "c"')));
    const html = generateHTML(original, documentExtensions());
    expect(generateJSON(html, documentExtensions())).toEqual(original);
  });

  it("reads pasted pictures with data URLs and their width", () => {
    const json = generateJSON(
      '<img src="data:image/png;base64,iVBORw0KGgo=" width="240">',
      documentExtensions(),
    );
    expect(json.content?.[0]).toMatchObject({
      type: "image",
      attrs: { src: "data:image/png;base64,iVBORw0KGgo=", width: "240" },
    });
  });
});

describe("formula typing shortcuts", () => {
  let editor: Editor | null = null;
  afterEach(() => {
    editor?.destroy();
    editor = null;
  });

  /** Types characters one by one at the cursor, the way the view hands keyboard input over. */
  function typeInto(start: JSONContent, typed: string): JSONContent {
    editor = new Editor({
      element: document.createElement("div"),
      extensions: documentExtensions(),
      content: start,
    });
    const current = editor;
    current.commands.focus("end");
    for (const character of typed) {
      const { view } = current;
      const { from, to } = view.state.selection;
      const insert = () => view.state.tr.insertText(character, from, to);
      const handled = view.someProp("handleTextInput", (handle) => handle(view, from, to, character, insert));
      if (!handled) view.dispatch(insert());
    }
    return current.getJSON() as JSONContent;
  }

  it.each([
    ["$$ at the start of a paragraph makes a block formula", doc(para()), "$$ ", doc(math(""))],
    ["$$ later in a paragraph stays text", doc(para(text("a"))), "$$ ", doc(para(text("a$$ ")))],
    [
      "$$ in a list item's first line stays text",
      doc({ type: "bulletList", content: [{ type: "listItem", content: [para()] }] }),
      "$$ ",
      doc({ type: "bulletList", content: [{ type: "listItem", content: [para(text("$$ "))] }] }),
    ],
    [
      "$$ in a quotation makes a block formula there",
      doc({ type: "blockquote", content: [para()] }),
      "$$ ",
      doc({ type: "blockquote", content: [math("")] }),
    ],
    [
      "$x$ after a space becomes an inline formula; the space stays",
      doc(para(text("求"))),
      " $x^2$",
      doc(para(text("求 "), mathInline("x^2"))),
    ],
    ["$x$ at the start of a line", doc(para()), "$y$", doc(para(mathInline("y")))],
    [
      "$x$ right after a Chinese character or mark",
      doc(para(text("若"))),
      "$x^2=9$，则$y$",
      doc(para(text("若"), mathInline("x^2=9"), text("，则"), mathInline("y"))),
    ],
    [
      "a dollar right after a Latin word stays text",
      doc(para(text("cost"))),
      "$5$",
      doc(para(text("cost$5$"))),
    ],
    ["blank text between dollars stays text", doc(para()), "$ $", doc(para(text("$ $")))],
  ])("%s", (_case, start, typed, expected) => {
    expect(typeInto(start, typed)).toEqual(expected);
  });
});
