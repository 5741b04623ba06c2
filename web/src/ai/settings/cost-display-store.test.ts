import { beforeEach, describe, expect, it } from "vitest";
import { changeCostDisplay, readCostDisplay } from "./cost-display-store";
import { COST_DISPLAY_KEY } from "./cost-format";

beforeEach(() => localStorage.clear());

describe("the stored cost display", () => {
  it.each([
    ['{"unit":"cny","rate":6.8}', { unit: "usd" }, { unit: "usd", rate: 6.8 }],
    ['{"unit":"usd","rate":6.8}', { rate: 7.5 }, { unit: "usd", rate: 7.5 }],
    ["{broken", { unit: "usd" }, { unit: "usd", rate: 7.2 }],
    [null, { rate: 6 }, { unit: "cny", rate: 6 }],
  ] as const)("%s changed by %j writes %j", (stored, change, expected) => {
    if (stored !== null) localStorage.setItem(COST_DISPLAY_KEY, stored);
    changeCostDisplay(change);
    expect(JSON.parse(localStorage.getItem(COST_DISPLAY_KEY) ?? "null")).toEqual(expected);
    expect(readCostDisplay()).toEqual(expected);
  });

  it("follows a value written by another view", () => {
    localStorage.setItem(COST_DISPLAY_KEY, '{"unit":"usd","rate":5}');
    expect(readCostDisplay()).toEqual({ unit: "usd", rate: 5 });
  });
});
