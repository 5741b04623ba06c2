import { describe, expect, it } from "vitest";
import { descriptionToSend, scoreToSend, titleToSend } from "./field-commits";

describe("inline field commits", () => {
  it.each<[string, string, string | null]>([
    ["  一、选择题 ", "新题块", "一、选择题"],
    ["新题块", "新题块", null],
    [" 新题块 ", "新题块", null],
    ["   ", "新题块", null],
    ["", "新题块", null],
  ])("title %j over %j sends %j", (text, current, sent) => expect(titleToSend(text, current)).toBe(sent));

  it.each<[string, string | null | undefined, string | null]>([
    ["", "说明", ""],
    ["  ", undefined, null],
    [" 说明 ", "说明", null],
    ["新说明", null, "新说明"],
  ])("description %j over %j sends %j", (text, current, sent) =>
    expect(descriptionToSend(text, current)).toBe(sent),
  );

  it.each<[string, number | null]>([
    ["7.5", 7],
    ["10", 10],
    ["0", 0],
    ["", null],
    ["abc", null],
    ["08", 8],
  ])("score %j sends %j", (text, sent) => expect(scoreToSend(text)).toBe(sent));
});
