// The material the benchmarks work on, generated at a chosen size: fast-mode question documents,
// a long paste made from the shared sample papers, and paper records for the Word exports.
import { readFileSync } from "node:fs";
import type { JSONContent, PaperDetail, Question, QuestionType, SubQuestion } from "@/lib/records";
import { QUESTION_START, SECTION_HEADING } from "@/papers/import/paper-grammar";
import { samplePath, textDocument } from "@/papers/import/paste-fixtures";

const SECTION_NUMERALS = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十"];

/** One fast-mode question as a teacher types it: stem, four options, answer and explanation lines. */
function fastQuestionLines(n: number, numbered: boolean): string[] {
  return [
    `${numbered ? `${n}. ` : ""}下列关于第 ${n} 题所述函数 f(x) = x² − ${n}x 的说法，正确的是（ ）`,
    `A. 在 (0, ${n}) 上单调递减`,
    "B. 图像关于 y 轴对称",
    `C. 最小值为 −${n * n}/4`,
    "D. 没有零点",
    `答案：${"ACD"[n % 3]}`,
    `解析：配方得 f(x) = (x − ${n}/2)² − ${n * n}/4，对称轴为 x = ${n}/2。`,
  ];
}

/** One fast-mode document holding `count` numbered questions (each a part of the whole). */
export function numberedFastDocument(count: number): JSONContent {
  const lines = ["阅读下列各题，按要求作答。"];
  for (let n = 1; n <= count; n++) lines.push(...fastQuestionLines(n, true));
  return textDocument(lines);
}

/** `count` fast-mode documents of one question each, as the editor holds them one at a time. */
export function singleFastDocuments(count: number): JSONContent[] {
  return Array.from({ length: count }, (_, i) => textDocument(fastQuestionLines(i + 1, false)));
}

/** The questions of a sample paper as runs of lines, each starting at its numbered line. */
function sampleQuestions(name: string): string[][] {
  const questions: string[][] = [];
  let current: string[] | null = null;
  for (const line of readFileSync(samplePath(name), "utf8").split(/\r?\n/)) {
    if (SECTION_HEADING.test(line)) {
      current = null;
    } else if (QUESTION_START.test(line)) {
      current = [line];
      questions.push(current);
    } else if (current !== null && line.trim() !== "") {
      current.push(line);
    }
  }
  return questions;
}

/**
 * A paste of `count` questions in ten sections, made by repeating the questions of both sample
 * papers (their composite question and irregular lines included) and numbering them anew.
 */
export function longPastedPaper(count: number): JSONContent {
  const pool = [...sampleQuestions("paper-general.txt"), ...sampleQuestions("paper-math.txt")];
  const perSection = Math.ceil(count / SECTION_NUMERALS.length);
  const lines = ["2026 学年第一学期综合练习（长卷）"];
  for (let n = 1; n <= count; n++) {
    if ((n - 1) % perSection === 0)
      lines.push(`${SECTION_NUMERALS[(n - 1) / perSection]}、第 ${(n - 1) / perSection + 1} 部分`);
    const [first = "", ...rest] = pool[(n - 1) % pool.length] ?? [];
    lines.push(first.replace(QUESTION_START, `${n}.`), ...rest);
  }
  return textDocument(lines);
}

type Part = string | { math: string } | { image: string };

function inline(part: Part): JSONContent {
  if (typeof part === "string") return { type: "text", text: part };
  if ("math" in part) return { type: "mathInline", attrs: { latex: part.math } };
  return { type: "image", attrs: { src: part.image, alt: "示意图", width: "60%" } };
}

/** One paragraph of the parts; pictures follow it as blocks of their own. */
function doc(...parts: Part[]): JSONContent {
  const isImage = (p: Part): p is { image: string } => typeof p === "object" && "image" in p;
  return {
    type: "doc",
    content: [
      { type: "paragraph", content: parts.filter((p) => !isImage(p)).map(inline) },
      ...parts.filter(isImage).map(inline),
    ],
  };
}

const FORMULAS = [
  "\\frac{a+b}{2}",
  "\\sqrt{x^2+1}",
  "x_1+x_2=-\\frac{b}{a}",
  "\\sum_{k=1}^{n} k^2",
  "\\int_0^1 x\\,dx",
  "\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}",
  "\\alpha+\\beta=\\frac{\\pi}{2}",
  "\\log_2 x = 3",
  "\\mathrm{H_2SO_4}",
  "\\lim_{x\\to 0}\\frac{\\sin x}{x}=1",
];

export type PaperShape = {
  questions: number;
  /** Formulas spread over stems and explanations; none in a plain paper. */
  formulas: number;
  /** Picture addresses, one to a stem, spread evenly. */
  pictures: string[];
};

const TYPES: QuestionType[] = ["single_choice", "fill_in_the_blank", "short_answer", "composite"];

/** A paper record of four sections, with the formulas and pictures asked for. */
export function generatedPaper(shape: PaperShape): PaperDetail {
  let formulasLeft = shape.formulas;
  const formula = (n: number): Part[] => {
    if (formulasLeft === 0) return [];
    formulasLeft -= 1;
    return [{ math: FORMULAS[n % FORMULAS.length] ?? "x" }, " "];
  };
  const pictureEvery = shape.pictures.length > 0 ? Math.floor(shape.questions / shape.pictures.length) : 0;
  const sections = 4;
  const perSection = Math.ceil(shape.questions / sections);
  const at = "2026-12-01T00:00:00Z";

  const questions: Question[] = Array.from({ length: shape.questions }, (_, i) => {
    const n = i + 1;
    const type = TYPES[i % TYPES.length] ?? "short_answer";
    const picture = pictureEvery > 0 && i % pictureEvery === 0 ? shape.pictures[i / pictureEvery] : undefined;
    const stem = doc(
      `第 ${n} 题：已知 `,
      ...formula(n),
      `，求满足条件的实数 x 的取值范围。`,
      ...(picture ? [{ image: picture }] : []),
    );
    const subs: SubQuestion[] | undefined =
      type === "composite"
        ? [1, 2].map((k) => ({
            id: `s${n}-${k}`,
            type: "short_answer",
            title: doc(`(${k}) 求第 ${k} 问。`),
            answer: null,
          }))
        : undefined;
    return {
      id: `q${n}`,
      type,
      title: stem,
      answer: doc(type === "single_choice" ? "B" : `x > ${n}`),
      analysis: doc("由题意得 ", ...formula(n + 3), "，故所求范围如上。"),
      options:
        type === "single_choice"
          ? ["A", "B", "C", "D"].map((label) => ({
              label,
              value: doc(`选项 ${label}：x = ${n}`),
              isAnswer: label === "B",
            }))
          : undefined,
      subQuestions: subs,
      categoryId: null,
      difficulty: "medium",
      createdAt: at,
      updatedAt: at,
    };
  });

  return {
    id: "paper-bench",
    title: `基准试卷（${shape.questions} 题）`,
    description: "闭卷",
    timeLimit: 120,
    totalScore: shape.questions * 2,
    status: "draft",
    createdAt: at,
    updatedAt: at,
    sections: Array.from({ length: sections }, (_, s) => ({
      id: `s${s + 1}`,
      title: `第 ${s + 1} 部分`,
      items: questions.slice(s * perSection, (s + 1) * perSection).map((question, i) => ({
        id: `i${s}-${i}`,
        sectionId: `s${s + 1}`,
        questionId: question.id,
        score: 2,
        question,
      })),
    })),
  };
}
