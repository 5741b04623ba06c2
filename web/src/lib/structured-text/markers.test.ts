import { describe, expect, it } from "vitest";
import {
  opensSubQuestion,
  optionLabelOf,
  startsWithAnswerMarker,
  startsWithExplanationMarker,
} from "./markers";

describe("structured-text markers", () => {
  it.each([
    // text, option label, answer, explanation, opens a sub-question
    ["A. 1", "A", false, false, false],
    ["  B、二", "B", false, false, false],
    ["C 三", "C", false, false, false],
    ["D:四", "D", false, false, false],
    ["E。五", "E", false, false, false],
    ["F. 六", null, false, false, false],
    ["a. 小写", null, false, false, false],
    ["AB 两个字母", null, false, false, false],
    ["答案：B", null, true, false, false],
    [" 答案:B", null, true, false, false],
    ["答案 B", null, false, false, false],
    ["解析：因为", null, false, true, false],
    ["解析:因为", null, false, true, false],
    ["1. 题干", null, false, false, true],
    ["12、题干", null, false, false, true],
    ["3) 题干", null, false, false, true],
    ["(1) 题干", null, false, false, true],
    ["一、选择题", null, false, false, true],
    ["五. 题干", null, false, false, true],
    ["六、题干", null, false, false, false],
    ["01. 题干", null, false, false, false],
    ["(0) 题干", null, false, false, false],
    ["1 题干", null, false, false, false],
  ])("%j", (text, label, answer, explanation, opensSub) => {
    expect({
      label: optionLabelOf(text),
      answer: startsWithAnswerMarker(text),
      explanation: startsWithExplanationMarker(text),
      opensSub: opensSubQuestion(text),
    }).toEqual({ label, answer, explanation, opensSub });
  });
});
