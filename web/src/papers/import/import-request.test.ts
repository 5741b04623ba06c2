// @vitest-environment node
/// <reference types="node" />
// The request built from a preview, and what a real varnel-server makes of it.
import { readFileSync } from "node:fs";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createHttpQApi, type QApi } from "@/lib/qapi";
import { holdsUnsavedPicture, importedPaperId, importPaperRequest } from "./import-request";
import { parsePaper } from "./paper-grammar";
import { sampleDocument, samplePath, textDocument } from "./paste-fixtures";

// The server under test may be a sanitizer build.
vi.setConfig({ testTimeout: 20_000, hookTimeout: 60_000 });

describe("the import request", () => {
  it("sends a blank stem for a question without one, parts only for composite questions, no bank fields", () => {
    const request = importPaperRequest(
      parsePaper(textDocument(["卷", "一、甲", "1. (1) 第一问", "(2) 第二问", "2. 题", "A. 是", "答案：A"])),
    );
    expect(request.title).toBe("卷");
    const [composite, choice] = request.sections[0]?.questions ?? [];
    expect(composite).toMatchObject({
      type: "composite",
      title: { type: "doc", content: [{ type: "paragraph" }] },
    });
    expect(composite?.subQuestions).toHaveLength(2);
    expect(choice).toEqual({
      type: "single_choice",
      title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "题" }] }] },
      answer: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "A" }] }] },
      analysis: null,
      options: [
        {
          label: "A",
          value: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "是" }] }] },
          isAnswer: true,
        },
      ],
    });
  });

  it.each<[unknown, string | null]>([
    [{ paperId: "p1" }, "p1"],
    [{ paperId: 7 }, null],
    [{}, null],
    [null, null],
    ["p1", null],
  ])("reads the new paper's id from %j as %j", (answer, id) => {
    expect(importedPaperId(answer)).toBe(id);
  });

  const image = (src: string) => ({ type: "doc", content: [{ type: "image", attrs: { src } }] });
  it.each<[string, unknown, boolean]>([
    [
      "a pasted data URL in a stem",
      { sections: [{ questions: [{ title: image("data:image/png;base64,AA") }] }] },
      true,
    ],
    [
      "a data URL deep in an option",
      { sections: [{ questions: [{ options: [{ value: image("data:,x") }] }] }] },
      true,
    ],
    ["a picture on the server", { sections: [{ questions: [{ title: image("/api/media/a.png") }] }] }, false],
    ["text that mentions data:", { title: "data:image/png" }, false],
  ])("finds %s: %j", (_name, request, expected) => {
    expect(holdsUnsavedPicture(request)).toBe(expected);
  });
});

describe("importing the sample papers", () => {
  let server: RunningServer;
  let qApi: QApi;

  beforeAll(async () => {
    server = await startServer();
    const token = await signIn(server.url);
    qApi = createHttpQApi({ baseUrl: server.url, token: () => token });
  });

  afterAll(async () => {
    await server?.stop();
  });

  it.each<[string, string, [string, number][]]>([
    [
      "paper-general.txt",
      "八年级地理与常识单元测验",
      [
        ["一、单项选择", 2],
        ["二、判断与简答", 2],
        ["三、附加题", 0],
      ],
    ],
    [
      "paper-math.txt",
      "2026 学年第一学期高一数学期中考试",
      [
        ["一、选择题（每题 5 分，共 20 分）", 4],
        ["二、填空题（每题 5 分，共 10 分）", 2],
        ["三、解答题（共 20 分）", 1],
      ],
    ],
  ])("%s becomes one paper with its sections and new questions", async (file, title, sections) => {
    const preview = parsePaper(sampleDocument(readFileSync(samplePath(file), "utf8")));
    const paperId = importedPaperId(await qApi.importPaper(importPaperRequest(preview)));
    expect(paperId).not.toBeNull();
    const paper = await qApi.getPaper({ id: paperId ?? "" });
    expect(paper?.title).toBe(title);
    expect(paper?.sections.map((s) => [s.title, s.items.length])).toEqual(sections);
    const sent = preview.sections.flatMap((s) => s.questions.map((q) => q.type));
    const stored = paper?.sections.flatMap((s) => s.items.map((i) => i.question.type));
    expect(stored).toEqual(sent);
    const composite = paper?.sections.flatMap((s) => s.items).find((i) => i.question.type === "composite");
    expect(composite?.question.subQuestions).toHaveLength(2);

    // The scores of the paste are on the new paper's items from the one request.
    const scores = paper?.sections.flatMap((s) => s.items.map((i) => i.score ?? null));
    expect(scores).toEqual(preview.sections.flatMap((s) => s.questions.map((q) => q.score)));
  });
});
