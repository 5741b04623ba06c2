import { describe, expect, it } from "vitest";
import { autoScrollStep } from "./drag-handle";

describe("autoScrollStep", () => {
  it.each([
    ["in the middle of a tall area", 400, 0, 800, 0],
    ["at the top edge", 0, 0, 800, -20],
    ["halfway into the top band", 50, 0, 800, -10],
    ["just inside the top band", 99, 0, 800, -1],
    ["just past the top band", 100, 0, 800, 0],
    ["at the bottom edge", 800, 0, 800, 20],
    ["above the area", -30, 0, 800, -20],
    ["halfway into the bottom band of an area that starts lower", 650, 100, 700, 10],
    ["in a short area, whose bands meet in the middle", 40, 0, 100, -4],
    ["in an area of no height", 0, 0, 0, 0],
  ])("%s", (_case, y, top, bottom, step) => {
    expect(autoScrollStep(y, top, bottom)).toBe(step);
  });
});
