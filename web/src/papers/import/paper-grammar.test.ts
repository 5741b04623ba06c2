// @vitest-environment node
/// <reference types="node" />
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import { parsePaper } from "./paper-grammar";
import { sampleDocument, samplePath, textDocument } from "./paste-fixtures";

/** A question reduced to what a reader checks: type, stem text, option labels (* = answer), parts. */
type Shape = { type: string; stem: string; options?: string; subs?: Shape[] };

const text = (doc: JSONContent | null): string =>
  (doc?.content ?? [])
    .map((block) => (block.content ?? []).map((n) => n.text ?? `[${n.type}]`).join(""))
    .join("/");

function shape(question: StructuredQuestion): Shape {
  const options = (question.options ?? []).map((o) => `${o.label}${o.isAnswer ? "*" : ""}`).join("");
  return {
    type: question.type,
    stem: text(question.title),
    ...(options !== "" ? { options } : {}),
    ...(question.subQuestions?.length ? { subs: question.subQuestions.map(shape) } : {}),
  };
}

const outline = (doc: JSONContent | JSONContent[]) => {
  const paper = parsePaper(doc);
  return { title: paper.title, sections: paper.sections.map((s) => [s.title, s.questions.map(shape)]) };
};

describe("the sample papers", () => {
  it("reads the general sample: three sections, a composite question with its stem, an empty last section", () => {
    const doc = sampleDocument(readFileSync(samplePath("paper-general.txt"), "utf8"));
    const paper = parsePaper(doc);
    expect(outline(doc)).toEqual({
      title: "八年级地理与常识单元测验",
      sections: [
        [
          "一、单项选择",
          [
            { type: "single_choice", stem: "我国面积最大的省级行政区是（ ）", options: "A*BCD" },
            { type: "single_choice", stem: "被称为“世界屋脊”的是（ ）", options: "ABC*D" },
          ],
        ],
        [
          "二、判断与简答",
          [
            { type: "short_answer", stem: "长江是我国第一长河，请简述其对沿岸经济发展的意义。" },
            {
              type: "composite",
              stem: "阅读材料，回答问题。/材料：我国地势西高东低，呈三级阶梯状分布。",
              subs: [
                { type: "short_answer", stem: "第一级阶梯的主要地形区有哪些？" },
                { type: "short_answer", stem: "这种地势对河流流向有什么影响？" },
              ],
            },
          ],
        ],
        ["三、附加题", []],
      ],
    });
    const [first, second] = paper.sections;
    expect(text(first?.questions[0]?.answer ?? null)).toBe("A");
    expect(text(first?.questions[1]?.analysis ?? null)).toBe("青藏高原平均海拔 4000 米以上。");
    expect(text(second?.questions[1]?.subQuestions?.[1]?.answer ?? null)).toBe("略");
  });

  it("reads the math sample: a five-option multiple choice, fill-in lines as short answers, a composite", () => {
    const paper = parsePaper(sampleDocument(readFileSync(samplePath("paper-math.txt"), "utf8")));
    expect(paper.title).toBe("2026 学年第一学期高一数学期中考试");
    expect(paper.sections.map((s) => [s.title, s.questions.map((q) => q.type)])).toEqual([
      [
        "一、选择题（每题 5 分，共 20 分）",
        ["single_choice", "single_choice", "single_choice", "multiple_choice"],
      ],
      ["二、填空题（每题 5 分，共 10 分）", ["short_answer", "short_answer"]],
      ["三、解答题（共 20 分）", ["composite"]],
    ]);
    const [choice, blanks, solved] = paper.sections;
    expect(shape(choice?.questions[3] as StructuredQuestion).options).toBe("AB*CDE*");
    expect(choice?.questions[2]?.analysis).toBeNull();
    expect(text(blanks?.questions[1]?.analysis ?? null)).toBe("配方得 y = (x − 2)² − 1。");
    const composite = solved?.questions[0] as StructuredQuestion;
    expect(text(composite.title)).toBe("已知函数 f(x) = x² − 2ax + 3。");
    expect(composite.subQuestions?.map((s) => text(s.title))).toEqual([
      "当 a = 1 时，求 f(x) 在 [0, 3] 上的最大值与最小值；",
      "若 f(x) 在 (−∞, 2] 上单调递减，求 a 的取值范围。",
    ]);
    expect(text(composite.subQuestions?.[1]?.answer ?? null)).toBe("(1) 最小值 2，最大值 6；(2) a ≥ 2。");
  });
});

describe("the paper grammar", () => {
  const long = "长".repeat(120);
  it.each<[string, string[], ReturnType<typeof outline>]>([
    [
      "a first line becomes the title",
      ["2026 期末考试", "一、选择题", "1. 题"],
      { title: "2026 期末考试", sections: [["一、选择题", [{ type: "short_answer", stem: "题" }]]] },
    ],
    [
      "a leading heading keeps the default title",
      ["一、客观题", "1. 题"],
      { title: "未命名试卷", sections: [["一、客观题", [{ type: "short_answer", stem: "题" }]]] },
    ],
    [
      "a leading question opens the default section",
      ["1、题", "A. 甲", "B. 乙"],
      {
        title: "未命名试卷",
        sections: [["默认题块", [{ type: "single_choice", stem: "题", options: "AB" }]]],
      },
    ],
    [
      "a number and full stop is a question, not the title",
      ["2024.6 期中"],
      { title: "未命名试卷", sections: [["默认题块", [{ type: "short_answer", stem: "6 期中" }]]] },
    ],
    [
      "an option or answer line is never the title",
      ["答案：A", "1. 题"],
      { title: "未命名试卷", sections: [["默认题块", [{ type: "short_answer", stem: "题" }]]] },
    ],
    [
      "blank lines before the title wait for the first line with text",
      ["", "\u3000 ", "期中", "", "二 简答", "3、题"],
      { title: "期中", sections: [["二 简答", [{ type: "short_answer", stem: "题" }]]] },
    ],
    [
      "lines before the first section are dropped; a heading after a heading gives an empty section",
      ["标题", "说明文字", "一、空", "二、选择", "1. 题"],
      {
        title: "标题",
        sections: [
          ["一、空", []],
          ["二、选择", [{ type: "short_answer", stem: "题" }]],
        ],
      },
    ],
    [
      "lines between a heading and its first question form a question of their own",
      ["标题", "一、阅读", "阅读下文。", "1. 题"],
      {
        title: "标题",
        sections: [
          [
            "一、阅读",
            [
              { type: "short_answer", stem: "阅读下文。" },
              { type: "short_answer", stem: "题" },
            ],
          ],
        ],
      },
    ],
    [
      "an unrecognised line joins the part read before it",
      ["一、选", "1. 题", "A. 甲", "续行", "答案：A", "补充"],
      { title: "未命名试卷", sections: [["一、选", [{ type: "single_choice", stem: "题", options: "A*" }]]] },
    ],
    [
      "a full-width full stop after A is no option",
      ["一、选", "1. 题", "A．甲", "B. 乙"],
      {
        title: "未命名试卷",
        sections: [["一、选", [{ type: "single_choice", stem: "题/A．甲", options: "B" }]]],
      },
    ],
    [
      "an answer after an ASCII colon naming A and C makes multiple choice",
      ["一、选", "1. 题", "A. 甲", "B. 乙", "C. 丙", "D. 丁", "答案:A、C"],
      {
        title: "未命名试卷",
        sections: [["一、选", [{ type: "multiple_choice", stem: "题", options: "A*BC*D" }]]],
      },
    ],
    [
      "options without an answer line give single choice with none marked",
      ["一、选", "1. 题", "A. 甲", "B. 乙"],
      { title: "未命名试卷", sections: [["一、选", [{ type: "single_choice", stem: "题", options: "AB" }]]] },
    ],
    [
      "F is no option letter",
      ["一、选", "1. 题", "A. 甲", "F. 戊"],
      { title: "未命名试卷", sections: [["一、选", [{ type: "single_choice", stem: "题", options: "A" }]]] },
    ],
    [
      "2、 starts the next question while (1) and 1) start parts",
      ["一、综合", "1. 总题", "(1) 甲", "1) 乙", "2、下一题"],
      {
        title: "未命名试卷",
        sections: [
          [
            "一、综合",
            [
              {
                type: "composite",
                stem: "总题",
                subs: [
                  { type: "short_answer", stem: "甲" },
                  { type: "short_answer", stem: "乙" },
                ],
              },
              { type: "short_answer", stem: "下一题" },
            ],
          ],
        ],
      },
    ],
    [
      "a bare number is a question without a stem",
      ["一、空", "1.", "2、 "],
      {
        title: "未命名试卷",
        sections: [
          [
            "一、空",
            [
              { type: "short_answer", stem: "" },
              { type: "short_answer", stem: "" },
            ],
          ],
        ],
      },
    ],
    ["a long first line is cut to 100 characters", [long], { title: long.slice(0, 100), sections: [] }],
    ["nothing pasted", [], { title: "未命名试卷", sections: [] }],
  ])("%s", (_name, lines, expected) => {
    expect(outline(textDocument(lines))).toEqual(expected);
  });

  it("reads a bold number run as the start of a question and keeps the rest of the line", () => {
    const numbered: JSONContent = {
      type: "paragraph",
      content: [
        { type: "text", text: "1.", marks: [{ type: "bold" }] },
        { type: "text", text: " 粗体题号" },
      ],
    };
    expect(outline({ type: "doc", content: [numbered] }).sections).toEqual([
      ["默认题块", [{ type: "short_answer", stem: " 粗体题号" }]],
    ]);
  });

  it("makes a stem holding a picture with an answer letter but no options single choice", () => {
    const picture: JSONContent = {
      type: "paragraph",
      content: [{ type: "image", attrs: { src: "/api/media/a.png" } }],
    };
    const doc = textDocument(["一、看图", "1. 看图选择"]);
    doc.content?.push(picture, ...(textDocument(["答案：B"]).content ?? []));
    const question = parsePaper(doc).sections[0]?.questions[0];
    expect(question && shape(question)).toEqual({ type: "single_choice", stem: "看图选择/[image]" });
  });

  it("takes a bare list of blocks and a lone leaf", () => {
    expect(parsePaper(textDocument(["卷", "一、甲"]).content ?? []).title).toBe("卷");
    expect(parsePaper({ type: "text", text: "孤行" }).title).toBe("孤行");
  });
});
