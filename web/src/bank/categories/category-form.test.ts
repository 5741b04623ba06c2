import { describe, expect, it } from "vitest";
import { type CategoryFormValues, categoryFormSchema, categoryWrite, NO_PARENT } from "./category-form";

const base: CategoryFormValues = { name: "函数", parentId: NO_PARENT, sortOrder: "", description: "" };

describe("categoryWrite", () => {
  it.each([
    ["no parent and an empty order", base, { name: "函数", parentId: null, sortOrder: 0, description: "" }],
    [
      "a chosen parent and a typed order",
      { ...base, name: " 函数 ", parentId: "p1", sortOrder: " 7 ", description: "说明" },
      { name: " 函数 ", parentId: "p1", sortOrder: 7, description: "说明" },
    ],
  ])("%s", (_, values, expected) => expect(categoryWrite(values)).toEqual(expected));
});

describe("categoryFormSchema", () => {
  it.each([
    [base, true],
    [{ ...base, name: "  " }, false],
    [{ ...base, sortOrder: "-3" }, true],
    [{ ...base, sortOrder: "1.5" }, false],
    [{ ...base, sortOrder: "abc" }, false],
  ])("accepts %j: %s", (values, ok) => expect(categoryFormSchema.safeParse(values).success).toBe(ok));
});
