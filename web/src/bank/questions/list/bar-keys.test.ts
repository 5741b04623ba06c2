import { expect, it } from "vitest";
import { barKeyTarget } from "./bar-keys";

it.each<[string, number, boolean, number | "clear" | null]>([
  ["ArrowRight", 0, false, 1],
  ["ArrowRight", 3, false, 0],
  ["ArrowLeft", 0, false, 3],
  ["ArrowLeft", 2, false, 1],
  ["Home", 2, false, 0],
  ["End", 0, false, 3],
  ["Escape", 1, false, "clear"],
  ["Escape", 1, true, null],
  ["Enter", 1, false, null],
])("%s from button %i of 4 (in a menu: %s) goes to %j", (key, current, inMenu, expected) =>
  expect(barKeyTarget(key, current, 4, inMenu)).toBe(expected),
);
