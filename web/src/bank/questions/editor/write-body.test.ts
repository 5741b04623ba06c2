import { describe, expect, it } from "vitest";
import type { JSONContent, Question } from "@/lib/records";
import { type EditorState, initialEditorState, newSubQuestion, switchMode } from "./editor-state";
import { addOption } from "./option-rows";
import { editorWriteBody, holdsUnsavedImage, stemIsBlank } from "./write-body";

const p = (text: string): JSONContent => ({ type: "paragraph", content: [{ type: "text", text }] });
const doc = (...lines: string[]): JSONContent => ({ type: "doc", content: lines.map(p) });
const withImage = (src: string): JSONContent => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "image", attrs: { src } }] }],
});

function structured(edit: (state: EditorState) => EditorState): EditorState {
  return edit(switchMode(initialEditorState(), "structured"));
}

describe("editorWriteBody", () => {
  it("sends the fast document's parse with its own type, and null content", () => {
    const state = {
      ...initialEditorState(),
      fastDocument: doc("1. 题干", "A. 甲", "B. 乙", "答案：B", "解析：因为"),
    };
    expect(editorWriteBody(state)).toEqual({
      title: doc("题干"),
      type: "single_choice",
      difficulty: "medium",
      categoryId: null,
      options: [
        { label: "A", value: doc("甲"), isAnswer: false },
        { label: "B", value: doc("乙"), isAnswer: true },
      ],
      answer: doc("B"),
      analysis: doc("因为"),
      content: null,
      tags: [],
    });
  });

  it("sends an empty question of the chosen type for a fast document without content", () => {
    const body = editorWriteBody({ ...initialEditorState(), type: "fill_in_the_blank" });
    expect(body).toMatchObject({
      type: "fill_in_the_blank",
      title: { type: "doc", content: [] },
      options: null,
      answer: null,
    });
  });

  it.each<[string, (state: EditorState) => EditorState, Record<string, unknown>]>([
    [
      "a short answer sends no options, even with options entered as a choice",
      (state) => ({
        ...state,
        type: "short_answer",
        structured: { ...state.structured, options: addOption([]) },
      }),
      { type: "short_answer", options: null },
    ],
    [
      "a choice sends blank options",
      (state) => ({
        ...state,
        type: "multiple_choice",
        structured: { ...state.structured, options: addOption([]) },
      }),
      {
        options: [{ label: "A", value: { type: "doc", content: [{ type: "paragraph" }] }, isAnswer: false }],
      },
    ],
    ["无分类 sends a null category", (state) => ({ ...state, category: "none" }), { categoryId: null }],
    [
      "a category sends its id",
      (state) => ({ ...state, category: "c9", difficulty: "hard" }),
      { categoryId: "c9", difficulty: "hard" },
    ],
    [
      "tags come from the four texts",
      (state) => ({
        ...state,
        tagTexts: { knowledge: "函数，集合、数列", source: "", year: "2024", exam: "" },
      }),
      {
        tags: [
          { kind: "knowledge", value: "函数" },
          { kind: "knowledge", value: "集合" },
          { kind: "knowledge", value: "数列" },
          { kind: "year", value: "2024" },
        ],
      },
    ],
  ])("%s", (_, edit, expected) => {
    expect(editorWriteBody(structured(edit))).toMatchObject(expected);
  });

  it("sends a composite question's parts with their explanation as content, medium difficulty", () => {
    const state = structured((s) => ({
      ...s,
      type: "composite",
      structured: {
        ...s.structured,
        subQuestions: [
          {
            ...newSubQuestion(),
            difficulty: "hard",
            title: doc("第一问"),
            analysis: "见材料" as unknown as JSONContent,
          },
          { ...newSubQuestion(), type: "single_choice", options: null, answer: doc("A") },
        ],
      },
    }));
    const body = editorWriteBody(state);
    expect(body.options).toBeNull();
    expect(body.subQuestions).toEqual([
      {
        title: doc("第一问"),
        type: "short_answer",
        difficulty: "medium",
        options: [],
        answer: null,
        content: doc("见材料"),
      },
      {
        title: { type: "doc", content: [] },
        type: "single_choice",
        difficulty: "medium",
        options: null,
        answer: doc("A"),
        content: null,
      },
    ]);
    expect(editorWriteBody({ ...state, type: "short_answer" }).subQuestions).toBeUndefined();
  });

  // A one-part composite question written out in fast mode reads like a stem with one numbered line.
  const onePart = {
    id: "q1",
    type: "composite",
    difficulty: "medium",
    title: doc("阅读材料"),
    answer: null,
    analysis: null,
    options: null,
    subQuestions: [{ type: "short_answer", title: doc("第一问"), answer: doc("略"), content: null }],
  } as unknown as Question;
  it.each<[string, (state: EditorState) => EditorState]>([
    ["unchanged in fast mode", (state) => state],
    ["after a switch to the fields", (state) => switchMode(state, "structured")],
    ["after a switch to the fields and back", (state) => switchMode(switchMode(state, "structured"), "fast")],
  ])("keeps a composite question with one part %s", (_name, edit) => {
    const body = editorWriteBody(edit(initialEditorState(onePart)));
    expect(body.type).toBe("composite");
    expect(body.title).toEqual(doc("阅读材料"));
    expect(body.subQuestions).toMatchObject([{ title: doc("第一问"), answer: doc("略") }]);
  });

  it("shares no document with the editor's state", () => {
    const state = structured((s) => ({ ...s, structured: { ...s.structured, title: doc("题干") } }));
    const body = editorWriteBody(state);
    body.title.content?.push(p("x"));
    expect(state.structured.title).toEqual(doc("题干"));
  });
});

describe("holdsUnsavedImage", () => {
  it.each<[string, (state: EditorState) => EditorState, boolean]>([
    [
      "a data-URL picture in the stem",
      (s) => ({ ...s, structured: { ...s.structured, title: withImage("data:image/png;base64,AA") } }),
      true,
    ],
    [
      "a data-URL picture in the explanation",
      (s) => ({ ...s, structured: { ...s.structured, analysis: withImage("data:x") } }),
      true,
    ],
    [
      "a data-URL picture in a part's explanation",
      (s) => ({
        ...s,
        type: "composite",
        structured: {
          ...s.structured,
          subQuestions: [{ ...newSubQuestion(), analysis: withImage("data:x") }],
        },
      }),
      true,
    ],
    [
      "a stored picture",
      (s) => ({ ...s, structured: { ...s.structured, title: withImage("/api/media/a.png") } }),
      false,
    ],
  ])("%s", (_, edit, expected) => {
    expect(holdsUnsavedImage(editorWriteBody(structured(edit)))).toBe(expected);
  });
});

describe("stemIsBlank", () => {
  const d = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
  const para = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
  it.each<[string, JSONContent, boolean]>([
    ["an empty document", d(), true],
    ["white space and an empty paragraph", d(para({ type: "text", text: " \u3000\n" }), para()), true],
    ["a horizontal rule alone", d({ type: "horizontalRule" }), true],
    ["a formula without source", d(para({ type: "mathInline", attrs: { latex: " " } })), true],
    ["a word", d(para({ type: "text", text: "求" })), false],
    ["an inline formula", d(para({ type: "mathInline", attrs: { latex: "x^2" } })), false],
    ["a block formula", d({ type: "math", attrs: { latex: "x" } }), false],
    ["a picture", withImage("/api/media/a.png"), false],
  ])("%s", (_, title, blank) => {
    expect(stemIsBlank({ title })).toBe(blank);
  });
});
