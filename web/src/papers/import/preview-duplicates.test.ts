// @vitest-environment node
import { describe, expect, it } from "vitest";
import { contentToPlainText } from "@/lib/records";
import { importPaperRequest } from "./import-request";
import { parsePaper } from "./paper-grammar";
import { textDocument } from "./paste-fixtures";
import { previewEntries, withoutSkipped } from "./preview-duplicates";

const preview = parsePaper(
  textDocument([
    "期中测验",
    "一、选择题",
    "1. 下列属于哺乳动物的是",
    "A. 鲸 B. 鲨鱼",
    "2. 水的化学式是",
    "二、填空题",
    "3. 地球绕太阳一周约需____天",
  ]),
);

const stems = (request: ReturnType<typeof importPaperRequest>) =>
  request.sections.map((section) => [
    section.title,
    section.questions.map((q) => contentToPlainText(q.title)),
  ]);

describe("the preview's duplicates", () => {
  it("searches each question with its stem and options, keyed by its place", () => {
    const entries = previewEntries(preview);
    expect(entries.map((entry) => entry.key)).toEqual(["0.0", "0.1", "1.0"]);
    const first = entries[0]?.body as { title: unknown; options: { label: string }[] };
    expect(contentToPlainText(first.title)).toBe("下列属于哺乳动物的是");
    expect(first.options.map((option) => option.label)).toEqual(["A", "B"]);
  });

  it.each([
    [
      "nothing skipped",
      [],
      [
        ["一、选择题", ["下列属于哺乳动物的是", "水的化学式是"]],
        ["二、填空题", ["地球绕太阳一周约需____天"]],
      ],
    ],
    [
      "one of a section",
      ["0.0"],
      [
        ["一、选择题", ["水的化学式是"]],
        ["二、填空题", ["地球绕太阳一周约需____天"]],
      ],
    ],
    ["a whole section", ["1.0"], [["一、选择题", ["下列属于哺乳动物的是", "水的化学式是"]]]],
  ])("imports without the skipped questions: %s", (_name, skipped, expected) => {
    const kept = withoutSkipped(preview, (key) => (skipped as string[]).includes(key));
    expect(stems(importPaperRequest(kept))).toEqual(expected);
  });
});
