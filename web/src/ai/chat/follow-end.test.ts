import { describe, expect, it } from "vitest";
import { followsAfterScroll } from "./follow-end";

describe("followsAfterScroll", () => {
  it.each([
    [
      "a scroll up by 3 px far from the bottom stops",
      true,
      { top: 497, previousTop: 500, fromBottom: 300 },
      false,
    ],
    ["a scroll up by 2 px does not", true, { top: 498, previousTop: 500, fromBottom: 300 }, true],
    [
      "growing content far below keeps following",
      true,
      { top: 500, previousTop: 500, fromBottom: 400 },
      true,
    ],
    [
      "scrolling down but still far away stays stopped",
      false,
      { top: 600, previousTop: 500, fromBottom: 81 },
      false,
    ],
    ["back within 80 px resumes", false, { top: 700, previousTop: 500, fromBottom: 80 }, true],
    [
      "a small scroll up near the bottom keeps following",
      true,
      { top: 490, previousTop: 500, fromBottom: 40 },
      true,
    ],
  ])("%s", (_name, following, scroll, expected) => {
    expect(followsAfterScroll(following, scroll)).toBe(expected);
  });
});
