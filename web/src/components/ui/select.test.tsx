import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Select, type SelectOption } from "./select";

// React's act() warns outside a test environment it knows.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

const OPTIONS: SelectOption[] = [
  { value: "", label: "全部题型" },
  { value: "single_choice", label: "单选题" },
  { value: "essay", label: "解答题", disabled: true },
];

function render(value: string, onValueChange: (value: string) => void, options = OPTIONS) {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root?.render(
      <Select
        aria-label="题型"
        value={value}
        onValueChange={onValueChange}
        options={options}
        placeholder="选择题型"
      />,
    ),
  );
  const trigger = document.querySelector<HTMLButtonElement>('[role="combobox"]');
  if (!trigger) throw new Error("no combobox");
  return trigger;
}

describe("Select", () => {
  it.each([
    ["the no-filter choice by its label", "", OPTIONS, "全部题型"],
    ["a chosen value by its label", "single_choice", OPTIONS, "单选题"],
    ["the placeholder for a value no option has", "gone", OPTIONS, "选择题型"],
    ["the placeholder for an empty value with no empty option", "", OPTIONS.slice(1), "选择题型"],
  ])("shows %s", (_name, value, options, shown) => {
    const trigger = render(value, () => undefined, options);
    expect(trigger.textContent).toBe(shown);
    expect(trigger.getAttribute("aria-label")).toBe("题型");
  });

  it.each([
    ["单选题", "", "single_choice"],
    ["全部题型", "single_choice", ""],
  ])("reports %s as its caller's value", async (label, from, reported) => {
    const onValueChange = vi.fn();
    const trigger = render(from, onValueChange);
    await act(async () => trigger.click());
    const options = Array.from(document.querySelectorAll<HTMLElement>('[role="option"]'));
    expect(options.map((option) => option.textContent)).toEqual(["全部题型", "单选题", "解答题"]);
    expect(options[2]?.getAttribute("aria-disabled")).toBe("true");
    await act(async () => options.find((option) => option.textContent === label)?.click());
    expect(onValueChange).toHaveBeenCalledExactlyOnceWith(reported);
  });
});
