import { expect, it } from "vitest";
import { DEFAULT_HANDOUT, handoutOptionsFrom } from "./handout-settings";

it.each<[unknown, object]>([
  [null, DEFAULT_HANDOUT],
  [
    { version: "answers", nameLine: false, linesPerTenPoints: 0 },
    { version: "answers", nameLine: false, linesPerTenPoints: 0 },
  ],
  [{ version: "draft", nameLine: "yes", linesPerTenPoints: 21 }, DEFAULT_HANDOUT],
  [
    { version: "teacher", linesPerTenPoints: "6" },
    { version: "teacher", nameLine: true, linesPerTenPoints: 6 },
  ],
  [{ linesPerTenPoints: "" }, DEFAULT_HANDOUT],
  [{ linesPerTenPoints: 2.5 }, DEFAULT_HANDOUT],
])("reads %j as %j", (value, expected) => {
  expect(handoutOptionsFrom(value)).toEqual(expected);
});
