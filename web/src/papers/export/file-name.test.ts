import { describe, expect, it } from "vitest";
import { exportFileName } from "./file-name";

describe("exportFileName", () => {
  it.each([
    ["期中考试", "期中考试.docx"],
    ["高一/数学:期中", "高一_数学_期中.docx"],
    ['a\\/:*?"<>|b', "a_b.docx"],
    ["//::", "_.docx"],
    ["", "试卷.docx"],
    ["   ", "试卷.docx"],
    ["  题目  ", "题目.docx"],
    ["卷".repeat(80), `${"卷".repeat(60)}.docx`],
    [`${" ".repeat(3)}${"a".repeat(70)}`, `${"a".repeat(60)}.docx`],
  ])("names %j as %j", (title, expected) => expect(exportFileName(title)).toBe(expected));

  it.each([
    ["student", "期中（学生版）.docx"],
    ["teacher", "期中（教师版）.docx"],
    ["answers", "期中（答案卷）.docx"],
  ] as const)("names the %s copy %j", (copy, expected) =>
    expect(exportFileName("期中", copy)).toBe(expected),
  );
});
