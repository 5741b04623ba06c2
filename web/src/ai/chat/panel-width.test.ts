import { describe, expect, it } from "vitest";
import { clampFilesWidth } from "./panel-width";

describe("clampFilesWidth", () => {
  it.each([
    [420, 1600, 420],
    [100, 1600, 300],
    [900, 1600, 720],
    [700, 800, 544],
    [500, 300, 300],
    [420.6, 1600, 421],
  ])("keeps %d in a %d-wide window at %d", (width, windowWidth, expected) => {
    expect(clampFilesWidth(width, windowWidth)).toBe(expected);
  });
});
