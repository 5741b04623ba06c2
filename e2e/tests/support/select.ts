// Drives the interface's drop-down choices (Radix Select: a combobox button over a listbox in a portal)
// as a user does: open, click the option, and wait for the list to close.
import type { Locator } from "playwright-core";

/** Picks the option whose value is `option`, or whose visible text is `option.label`. */
export async function chooseOption(combobox: Locator, option: string | { label: string }): Promise<void> {
  const page = combobox.page();
  await combobox.click();
  const list = page.getByRole("listbox");
  const item =
    typeof option === "string"
      ? list.locator(`[role="option"][data-value=${JSON.stringify(option)}]`)
      : list.getByRole("option", { name: option.label, exact: true });
  await item.click();
  await list.waitFor({ state: "detached" });
}

/** The value of the chosen option ("" while none is), as a native select's `inputValue()` gives it. */
export async function chosenValue(combobox: Locator): Promise<string> {
  return (await combobox.getAttribute("data-value")) ?? "";
}

/** The options' visible texts, read from the open list, which is then closed with Escape. */
export async function optionTexts(combobox: Locator): Promise<string[]> {
  const page = combobox.page();
  await combobox.click();
  const list = page.getByRole("listbox");
  const texts = await list.getByRole("option").allInnerTexts();
  await page.keyboard.press("Escape");
  await list.waitFor({ state: "detached" });
  return texts;
}
