// @vitest-environment node
/// <reference types="node" />
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import type { StructuredQuestion } from "@/lib/structured-text";
import { type PreviewQuestion, parsePaper } from "./paper-grammar";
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

  it("reads the math sample: a five-option multiple choice, fill-in-the-blank lines, a composite, scores", () => {
    const paper = parsePaper(sampleDocument(readFileSync(samplePath("paper-math.txt"), "utf8")));
    expect(paper.title).toBe("2026 学年第一学期高一数学期中考试");
    expect(paper.sections.map((s) => [s.title, s.questions.map((q) => q.type)])).toEqual([
      [
        "一、选择题（每题 5 分，共 20 分）",
        ["single_choice", "single_choice", "single_choice", "multiple_choice"],
      ],
      ["二、填空题（每题 5 分，共 10 分）", ["fill_in_the_blank", "fill_in_the_blank"]],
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
    expect(paper.sections.map((s) => s.questions.map((q) => `${q.number}:${q.score}`))).toEqual([
      ["1:5", "2:5", "3:5", "4:5"],
      ["5:5", "6:5"],
      ["7:20"],
    ]);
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

/** A document as a reader sees it: blocks joined by "/", formula nodes as ⟦TeX⟧ (a block one doubled). */
function rendered(doc: JSONContent | null): string {
  const inline = (n: JSONContent): string =>
    n.type === "mathInline" ? `⟦${n.attrs?.latex}⟧` : (n.text ?? `[${n.type}]`);
  return (doc?.content ?? [])
    .map((b) => (b.type === "math" ? `⟦⟦${b.attrs?.latex}⟧⟧` : (b.content ?? []).map(inline).join("")))
    .join("/");
}

/** "number. stem [type options] score", options as "A=value*" (* marks an answer). */
function line(question: PreviewQuestion): string {
  const options = (question.options ?? [])
    .map((o) => `${o.label}=${rendered(o.value)}${o.isAnswer ? "*" : ""}`)
    .join(" ");
  const type = options === "" ? question.type : `${question.type} ${options}`;
  return `${question.number ?? "-"}. ${rendered(question.title)} [${type}] ${question.score ?? "?"}`;
}

const sectionsOf = (lines: string[]) =>
  parsePaper(textDocument(lines)).sections.map((s) => [s.title, ...s.questions.map(line)]);

describe("what printed papers hold besides the basic grammar", () => {
  it.each<[string, string[], (string | string[])[]]>([
    [
      "a heading's score for each question, and a question's own score at the start or the end",
      ["一、选择题（每小题5分，共15分）", "1.（本题8分）甲", "2. 乙（3分）", "3. 丙"],
      [
        [
          "一、选择题（每小题5分，共15分）",
          "1. 甲 [short_answer] 8",
          "2. 乙 [short_answer] 3",
          "3. 丙 [short_answer] 5",
        ],
      ],
    ],
    [
      "a heading's total shared by the questions without a score of their own, in whole or half points",
      [
        "一、解答题（共 25 分）",
        "1. 甲（本小题满分12分）",
        "2. 乙",
        "3. 丙",
        "二、附（共10分）",
        "4. 丁",
        "5. 戊",
        "6. 己",
      ],
      [
        [
          "一、解答题（共 25 分）",
          "1. 甲 [short_answer] 12",
          "2. 乙 [short_answer] 6.5",
          "3. 丙 [short_answer] 6.5",
        ],
        ["二、附（共10分）", "4. 丁 [short_answer] ?", "5. 戊 [short_answer] ?", "6. 己 [short_answer] ?"],
      ],
    ],
    [
      "an empty answer bracket is no score",
      ["一、选", "1. 甲（ ）", "A. 是", "B. 否"],
      [["一、选", "1. 甲（ ） [single_choice A=是 B=否] ?"]],
    ],
    [
      "options side by side, with ideographic or plain spaces, four or two on a line",
      [
        "一、选择题",
        "1. 9 的平方根是",
        "A. 3　　B. -3　　C. ±3　　D. 9",
        "答案：C",
        "2. 题",
        "A、甲 B、乙",
        "C. 丙  D. 丁",
        "答案：BD",
      ],
      [
        [
          "一、选择题",
          "1. 9 的平方根是 [single_choice A=3 B=-3 C=±3* D=9] ?",
          "2. 题 [multiple_choice A=甲 B=乙* C=丙 D=丁*] ?",
        ],
      ],
    ],
    [
      "letters out of turn or without a separator stay inside the option",
      ["一、选", "1. 题", "A. 点 B 在圆上　C. 丁", "B. 点 D. 在外"],
      [["一、选", "1. 题 [single_choice A=点 B 在圆上　C. 丁 B=点 D. 在外] ?"]],
    ],
    [
      "dollar formulas, inline and on lines of their own; an escaped dollar is a dollar",
      ["一、填空题", "1. 若$x^2=9$，则 x 的值是 ____，价格 \\$5", "$$\\frac{a}{b}$$", "答案：$\\pm 3$"],
      [["一、填空题", "1. 若⟦x^2=9⟧，则 x 的值是 ____，价格 $5/⟦⟦\\frac{a}{b}⟧⟧ [fill_in_the_blank] ?"]],
    ],
    [
      "options that are formulas, side by side",
      ["一、选择题", "1. 题", "A. $x$　B. $-x$", "C. $\\sqrt{x}$　D. $x^2$", "答案：D"],
      [["一、选择题", "1. 题 [single_choice A=⟦x⟧ B=⟦-x⟧ C=⟦\\sqrt{x}⟧ D=⟦x^2⟧*] ?"]],
    ],
    [
      "the heading names the type where the content cannot: fill-in, short answer, multiple choice",
      [
        "一、填空题",
        "1. 甲 ____",
        "二、计算题",
        "2. 乙",
        "三、多选题",
        "3. 丙",
        "A. 子",
        "B. 丑",
        "答案：A",
        "四、选择题",
        "4. 丁",
        "A. 子",
        "B. 丑",
        "答案：AB",
      ],
      [
        ["一、填空题", "1. 甲 ____ [fill_in_the_blank] ?"],
        ["二、计算题", "2. 乙 [short_answer] ?"],
        ["三、多选题", "3. 丙 [multiple_choice A=子* B=丑] ?"],
        ["四、选择题", "4. 丁 [multiple_choice A=子* B=丑*] ?"],
      ],
    ],
    [
      "a true/false section gives single choice between 正确 and 错误",
      [
        "一、判断题（每题2分）",
        "1. 地球是圆的。（ ）",
        "答案：√",
        "2. 太阳绕地球转。",
        "答案：错误",
        "3. 未答",
      ],
      [
        [
          "一、判断题（每题2分）",
          "1. 地球是圆的。（ ） [single_choice A=正确* B=错误] 2",
          "2. 太阳绕地球转。 [single_choice A=正确 B=错误*] 2",
          "3. 未答 [single_choice A=正确 B=错误] 2",
        ],
      ],
    ],
    [
      "numbering goes on across sections as printed, or starts again",
      ["一、甲", "1. 子", "2. 丑", "3. 寅", "二、乙", "4. 卯", "三、丙", "1. 辰"],
      [
        ["一、甲", "1. 子 [short_answer] ?", "2. 丑 [short_answer] ?", "3. 寅 [short_answer] ?"],
        ["二、乙", "4. 卯 [short_answer] ?"],
        ["三、丙", "1. 辰 [short_answer] ?"],
      ],
    ],
  ])("%s", (_name, lines, expected) => {
    expect(sectionsOf(lines)).toEqual(expected);
  });

  it("reads a typed numbered list as the numbered lines it shows, its inner list as parts", () => {
    const para = (t: string): JSONContent => ({ type: "paragraph", content: [{ type: "text", text: t }] });
    const item = (...content: JSONContent[]): JSONContent => ({ type: "listItem", content });
    const doc: JSONContent = {
      type: "doc",
      content: [
        para("一、解答题"),
        {
          type: "orderedList",
          attrs: { start: 1 },
          content: [
            item(para("甲")),
            item(para("乙"), {
              type: "orderedList",
              attrs: { start: 1 },
              content: [item(para("子")), item(para("丑"))],
            }),
          ],
        },
        { type: "orderedList", attrs: { start: 3 }, content: [item(para("丙"))] },
      ],
    };
    const [section] = parsePaper(doc).sections;
    expect(section?.questions.map((q) => [q.number, shape(q)])).toEqual([
      [1, { type: "short_answer", stem: "甲" }],
      [
        2,
        {
          type: "composite",
          stem: "乙",
          subs: [
            { type: "short_answer", stem: "子" },
            { type: "short_answer", stem: "丑" },
          ],
        },
      ],
      [3, { type: "short_answer", stem: "丙" }],
    ]);
  });

  it("leaves dollars in code alone", () => {
    const doc = textDocument(["一、甲", "1. 题"]);
    doc.content?.push({ type: "codeBlock", content: [{ type: "text", text: "echo $a$" }] });
    doc.content?.push({
      type: "paragraph",
      content: [{ type: "text", text: "$b$", marks: [{ type: "code" }] }],
    });
    const title = parsePaper(doc).sections[0]?.questions[0]?.title;
    expect(JSON.stringify(title)).not.toContain("math");
  });
});
