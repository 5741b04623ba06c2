import { describe, expect, it } from "vitest";
import { type Direction, moveInList, neighbourSection } from "./structure-moves";

describe("moving within a list", () => {
  it.each<[string, string[], string, Direction, string[] | null]>([
    ["up swaps with the predecessor", ["a", "b", "c"], "b", "up", ["b", "a", "c"]],
    ["down swaps with the successor", ["a", "b", "c"], "b", "down", ["a", "c", "b"]],
    ["the last moves up", ["a", "b", "c"], "c", "up", ["a", "c", "b"]],
    ["the first cannot move up", ["a", "b", "c"], "a", "up", null],
    ["the last cannot move down", ["a", "b", "c"], "c", "down", null],
    ["a single entry moves neither way", ["a"], "a", "down", null],
    ["an unknown id sends nothing", ["a", "b"], "x", "up", null],
  ])("%s", (_name, ids, id, direction, expected) => {
    const before = [...ids];
    expect(moveInList(ids, id, direction)).toEqual(expected);
    expect(ids).toEqual(before);
  });
});

describe("the neighbouring section", () => {
  it.each<[string[], string, Direction, string | null]>([
    [["s1", "s2", "s3"], "s2", "up", "s1"],
    [["s1", "s2", "s3"], "s2", "down", "s3"],
    [["s1", "s2", "s3"], "s1", "up", null],
    [["s1", "s2", "s3"], "s3", "down", null],
    [["s1"], "s1", "down", null],
    [["s1", "s2"], "gone", "down", null],
  ])("in %j from %s going %s is %j", (ids, id, direction, expected) =>
    expect(neighbourSection(ids, id, direction)).toBe(expected),
  );
});
