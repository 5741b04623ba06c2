import { describe, expect, it } from "vitest";
import type { JSONContent, Question, QuestionType } from "@/lib/records";
import { changeSubQuestionType, initialEditorState, newSubQuestion, switchMode } from "./editor-state";
import { addOption } from "./option-rows";
import { editorWriteBody } from "./write-body";

const p = (text: string): JSONContent => ({ type: "paragraph", content: [{ type: "text", text }] });
const doc = (...lines: string[]): JSONContent => ({ type: "doc", content: lines.map(p) });

const stored: Question = {
  id: "q1",
  type: "composite",
  title: doc("阅读材料"),
  answer: null,
  analysis: null,
  options: null,
  subQuestions: [
    {
      id: "s1",
      type: "single_choice",
      title: doc("第一问"),
      answer: doc("B"),
      content: doc("旧解析"),
      options: [
        { label: "A", value: null },
        { label: "B", value: doc("乙"), isAnswer: true },
      ],
      difficulty: "hard",
    },
    { id: "s2", type: "composite", title: doc("第二问"), answer: null, analysis: doc("见材料") },
  ],
  categoryId: "c1",
  difficulty: "easy",
  tags: [{ kind: "source", value: "课本" }],
  createdAt: "",
  updatedAt: "",
};

describe("initialEditorState", () => {
  it("opens a new question in fast mode: single choice, medium, uncategorised, empty", () => {
    expect(initialEditorState()).toMatchObject({
      mode: "fast",
      type: "single_choice",
      difficulty: "medium",
      category: "none",
      fastDocument: { type: "doc", content: [] },
      structured: {
        title: { type: "doc", content: [] },
        options: [],
        answer: null,
        analysis: null,
        subQuestions: [],
      },
    });
  });

  it("reads a stored question into both modes, parts' explanations from content", () => {
    const state = initialEditorState(stored);
    expect(state).toMatchObject({
      type: "composite",
      difficulty: "easy",
      category: "c1",
      tagTexts: { source: "课本" },
    });
    expect(state.structured.subQuestions).toEqual([
      {
        type: "single_choice",
        difficulty: "hard",
        title: doc("第一问"),
        options: [
          { label: "A", value: { type: "doc", content: [] }, isAnswer: false },
          { label: "B", value: doc("乙"), isAnswer: true },
        ],
        answer: doc("B"),
        analysis: doc("旧解析"),
      },
      {
        type: "short_answer",
        difficulty: "medium",
        title: doc("第二问"),
        options: [],
        answer: null,
        analysis: doc("见材料"),
      },
    ]);
    expect(state.fastDocument).toEqual(
      doc("阅读材料", "1. 第一问", "A. ", "B. 乙", "答案：B", "解析：旧解析", "2. 第二问", "解析：见材料"),
    );
  });
});

describe("switchMode", () => {
  it("parses the fast document into the fields and its type, clearing busy flags", () => {
    const state = {
      ...initialEditorState(),
      fastDocument: doc("题干", "A. 甲", "B. 乙", "答案：AB"),
      busy: { "fast-editor": true },
    };
    const structured = switchMode(state, "structured");
    expect(structured).toMatchObject({ mode: "structured", type: "multiple_choice", busy: {} });
    expect(structured.structured.options.map((option) => [option.label, option.isAnswer])).toEqual([
      ["A", true],
      ["B", true],
    ]);
  });

  it("gives an empty short-answer question for a fast document without content", () => {
    const structured = switchMode(initialEditorState(), "structured");
    expect(structured).toMatchObject({
      type: "short_answer",
      structured: { title: { type: "doc", content: [] }, options: [] },
    });
  });

  it("writes the answer back as a paragraph starting with 答案：", () => {
    const structured = switchMode(
      { ...initialEditorState(), fastDocument: doc("题干", "答案：略") },
      "structured",
    );
    expect(structured.structured.answer).toEqual(doc("略"));
    expect(switchMode(structured, "fast").fastDocument).toEqual(doc("题干", "答案：略"));
  });

  it("keeps every edit when the active mode is chosen again", () => {
    const structured = switchMode(initialEditorState(), "structured");
    const edited = {
      ...structured,
      structured: { ...structured.structured, options: addOption([]) },
      busy: { x: true },
    };
    expect(switchMode(edited, "structured")).toBe(edited);
  });

  it("writes parts only for a composite type", () => {
    const state = switchMode(initialEditorState(stored), "structured");
    const asChoice = switchMode({ ...state, type: "short_answer" }, "fast");
    expect(asChoice.fastDocument).toEqual(doc("阅读材料"));
  });
});

describe("changeSubQuestionType", () => {
  it.each([
    ["short_answer", []],
    ["multiple_choice", addOption([])],
  ] as const)("to %s", (type, options) => {
    const sub = { ...newSubQuestion(), type: "single_choice" as const, options: addOption([]) };
    expect(changeSubQuestionType(sub, type).options).toEqual(options);
  });
});

describe("the type an unchanged fast document is saved with", () => {
  const image: JSONContent = { type: "image", attrs: { src: "/api/media/a.png" } };
  const figure: JSONContent = {
    type: "doc",
    content: [{ type: "paragraph", content: [image] }, p("答案：∠ABC")],
  };
  it.each<[string, QuestionType, JSONContent, QuestionType]>([
    [
      "a fill-in-the-blank question stays one",
      "fill_in_the_blank",
      doc("1+1=____", "答案：2"),
      "fill_in_the_blank",
    ],
    ["a short answer stays one", "short_answer", doc("证明：……"), "short_answer"],
    ["a figure's answer in capitals stays fill-in", "fill_in_the_blank", figure, "fill_in_the_blank"],
    [
      "options decide single choice",
      "fill_in_the_blank",
      doc("题干", "A. 甲", "B. 乙", "答案：B"),
      "single_choice",
    ],
    [
      "options decide multiple choice",
      "single_choice",
      doc("题干", "A. 甲", "B. 乙", "答案：AB"),
      "multiple_choice",
    ],
    ["a choice type without options is a short answer", "single_choice", doc("求值"), "short_answer"],
    ["numbered parts make a composite", "fill_in_the_blank", doc("材料", "1. 甲", "2. 乙"), "composite"],
  ])("%s", (_, chosen, fastDocument, expected) => {
    const state = { ...initialEditorState(), type: chosen, fastDocument };
    expect(editorWriteBody(state).type).toBe(expected);
    expect(switchMode(state, "structured").type).toBe(expected);
  });

  it("keeps a stored part's fill-in-the-blank type by its position", () => {
    const question: Question = {
      ...stored,
      subQuestions: [
        { id: "s1", type: "fill_in_the_blank", title: doc("第一问____"), answer: doc("3") },
        { id: "s2", type: "short_answer", title: doc("第二问"), answer: null },
      ],
    };
    const body = editorWriteBody(initialEditorState(question));
    expect(body.type).toBe("composite");
    expect(body.subQuestions?.map((sub) => sub.type)).toEqual(["fill_in_the_blank", "short_answer"]);
  });
});
