// @vitest-environment node
/// <reference types="node" />
// A paper exported with formulas and pictures and read back: the same sections and questions, the
// same formulas (LaTeX with white space normalised) and the same pictures (the same bytes).
import { Packer } from "docx";
import { describe, expect, it } from "vitest";
import { readDocx } from "@/lib/docx-import/document-reader";
import { normalizeLatexSpaces } from "@/lib/docx-import/omml-latex";
import type { JSONContent, PaperDetail } from "@/lib/records";
import { mathPaper } from "../../export/fixtures/math-paper";
import { solidPng } from "../../export/fixtures/png";
import { DEFAULT_HANDOUT, type HandoutVersion } from "../../export/handout-settings";
import { buildPaperDocument } from "../../export/paper-document";
import { parsePaper } from "../paper-grammar";
import { arrangeWordPaper } from "./word-paper";

const PICTURES: Record<string, Uint8Array> = {
  "/api/media/wide.png": solidPng(900, 300, [220, 40, 40]),
  "/api/media/small.png": solidPng(120, 80, [40, 40, 220]),
};

/** What a content document holds, in order: text (spaces trimmed), formulas and picture bytes. */
function essence(doc: JSONContent | null | undefined): string[] {
  const parts: string[] = [];
  const visit = (node: JSONContent) => {
    if (node.type === "text" && node.text?.trim()) parts.push(node.text.trim());
    else if (node.type === "math" || node.type === "mathInline")
      parts.push(`$${normalizeLatexSpaces(String(node.attrs?.latex))}$`);
    else if (node.type === "image") {
      const src = String(node.attrs?.src);
      const bytes = src.startsWith("data:")
        ? new Uint8Array(Buffer.from(src.slice(src.indexOf(",") + 1), "base64"))
        : PICTURES[src];
      parts.push(`picture ${Buffer.from(bytes ?? []).toString("base64")}`);
    }
    for (const child of node.content ?? []) visit(child);
  };
  if (doc) visit(doc);
  // Adjacent texts join: where a run breaks is the writer's business.
  return parts.reduce<string[]>((joined, part) => {
    const last = joined.at(-1);
    if (
      last !== undefined &&
      !last.startsWith("$") &&
      !last.startsWith("picture") &&
      !part.startsWith("$") &&
      !part.startsWith("picture")
    )
      joined[joined.length - 1] = `${last}${part}`;
    else joined.push(part);
    return joined;
  }, []);
}

type Shape = {
  title: string[];
  options: [string, string[], boolean][];
  answer: string[];
  analysis: string[];
  subs: string[][];
};

function shapeOf(question: {
  title: JSONContent | null;
  options?: { label: string; value?: JSONContent | null; isAnswer: boolean }[] | null;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  subQuestions?: { title: JSONContent | null }[] | null;
}): Shape {
  return {
    title: essence(question.title),
    options: (question.options ?? []).map((o) => [o.label, essence(o.value), o.isAnswer]),
    answer: essence(question.answer),
    analysis: essence(question.analysis),
    subs: (question.subQuestions ?? []).map((s) => essence(s.title)),
  };
}

async function exportAndRead(paper: PaperDetail, version: HandoutVersion) {
  const document = await buildPaperDocument(paper, {
    kind: "rich",
    handout: { ...DEFAULT_HANDOUT, version },
    pictures: {
      baseUrl: "http://bank.test",
      token: null,
      fetch: async (input) => {
        const bytes = PICTURES[new URL(String(input)).pathname];
        return bytes ? new Response(bytes as Uint8Array<ArrayBuffer>) : new Response("", { status: 404 });
      },
    },
  });
  const read = readDocx(new Uint8Array(await Packer.toBuffer(document)));
  return { read, preview: parsePaper(arrangeWordPaper(read.doc)) };
}

describe("a paper exported to Word and imported again", () => {
  it.each([
    ["the students' copy", "student", false],
    ["the teacher's copy", "teacher", true],
  ] as const)(
    "gives back from %s its sections, questions, formulas and pictures",
    async (_name, version, withAnswers) => {
      const paper = mathPaper(["/api/media/wide.png", "/api/media/small.png"]);
      const { read, preview } = await exportAndRead(paper, version);
      expect(read.warnings).toEqual([]);
      expect(read.pictures).toBe(2);
      expect(preview.title).toBe(paper.title);
      expect(preview.sections.map((s) => s.title.replace(/^[一二三]、/, ""))).toEqual(
        paper.sections.map((s) => s.title),
      );

      // The answers, with the options they mark, come back from the copy that prints them.
      const expected = paper.sections.map((section) =>
        section.items.map(({ question }) => {
          const letters = withAnswers ? essence(question.answer).join("") : "";
          return shapeOf({
            ...question,
            answer: withAnswers ? question.answer : null,
            analysis: withAnswers ? question.analysis : null,
            options: question.options?.map((o) => ({ ...o, isAnswer: letters.includes(o.label) })),
          });
        }),
      );
      const imported = preview.sections.map((section) => section.questions.map(shapeOf));
      expect(imported).toEqual(expected);
      if (withAnswers) {
        expect(preview.sections.flatMap((s) => s.questions.map((q) => q.type))).toEqual(
          paper.sections.flatMap((s) => s.items.map(({ question }) => question.type)),
        );
      }
    },
  );
});
