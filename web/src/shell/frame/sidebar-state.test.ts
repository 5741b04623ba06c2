import { describe, expect, it } from "vitest";
import {
  expandedAfterResize,
  initialSidebarExpanded,
  readSidebarChoice,
  SIDEBAR_STORAGE_KEY,
} from "./sidebar-state";

describe("sidebar state", () => {
  it.each([
    [true, 1280, true],
    [false, 1280, false],
    [true, 1023, false],
    [true, 1024, true],
  ])("stored expanded=%s at width %i starts expanded=%s", (stored, width, expanded) =>
    expect(initialSidebarExpanded(stored, width)).toBe(expanded),
  );

  it.each([
    [true, 1200, 1000, false],
    [true, 1000, 900, true], // already narrow: the user's own expand stays
    [false, 900, 1400, false], // widening never expands
    [true, 1400, 1100, true],
  ])("expanded=%s resized %i → %i gives %s", (expanded, from, to, after) =>
    expect(expandedAfterResize(expanded, from, to)).toBe(after),
  );

  it('reads only "false" as collapsed', () => {
    localStorage.setItem(SIDEBAR_STORAGE_KEY, "false");
    expect(readSidebarChoice()).toBe(false);
    localStorage.setItem(SIDEBAR_STORAGE_KEY, "nonsense");
    expect(readSidebarChoice()).toBe(true);
  });
});
