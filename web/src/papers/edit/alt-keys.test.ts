import { describe, expect, it } from "vitest";
import { type KeyOrigin, type KeyPress, keyOrigin, readShortcut, type Shortcut } from "./alt-keys";

const press = (key: string, altKey = true, shiftKey = false): KeyPress => ({ key, altKey, shiftKey });

describe("Alt-key shortcuts", () => {
  it.each<[string, KeyPress, "item" | "section", KeyOrigin, Shortcut | null]>([
    ["Alt+Up on an item moves it up", press("ArrowUp"), "item", "self", { kind: "move", direction: "up" }],
    [
      "Alt+Down on an item moves it down",
      press("ArrowDown"),
      "item",
      "self",
      { kind: "move", direction: "down" },
    ],
    [
      "Alt+Shift+Up on an item changes section",
      press("ArrowUp", true, true),
      "item",
      "self",
      { kind: "change-section", direction: "up" },
    ],
    [
      "Alt+Shift+Down on an item changes section",
      press("ArrowDown", true, true),
      "item",
      "self",
      { kind: "change-section", direction: "down" },
    ],
    ["Alt+Up on a section moves it", press("ArrowUp"), "section", "self", { kind: "move", direction: "up" }],
    [
      "a section does not look at Shift",
      press("ArrowDown", true, true),
      "section",
      "self",
      { kind: "move", direction: "down" },
    ],
    ["an arrow without Alt", press("ArrowUp", false), "item", "self", null],
    ["Alt with another key", press("ArrowLeft"), "item", "self", null],
    ["Alt+Up inside the score field", press("ArrowUp"), "item", "field", null],
    ["Alt+Up inside a section title field", press("ArrowUp"), "section", "field", null],
    ["an item's Alt+Up never reaches its section", press("ArrowUp"), "section", "item", null],
  ])("%s", (_name, key, at, origin, expected) => expect(readShortcut(key, at, origin)).toEqual(expected));
});

describe("where a press began", () => {
  // A section card holding a title field and one item row with a score field, a button and rich content.
  document.body.innerHTML = `
    <section id="section" tabindex="0">
      <input id="title" />
      <ol>
        <li id="item" data-paper-item="i1" tabindex="0">
          <p id="text">题干</p>
          <input id="score" />
          <button id="remove"><svg id="icon"></svg></button>
          <div contenteditable="true"><span id="editable">x</span></div>
        </li>
      </ol>
    </section>`;
  const at = (id: string) => document.getElementById(id) as Element;

  it.each<[string, string, KeyOrigin]>([
    ["section", "section", "self"],
    ["title", "section", "field"],
    ["item", "section", "item"],
    ["text", "section", "item"],
    ["score", "section", "field"],
    ["item", "item", "self"],
    ["text", "item", "self"],
    ["score", "item", "field"],
    ["icon", "item", "field"],
    ["editable", "item", "field"],
  ])("a press on #%s seen by #%s began at %s", (target, handler, origin) =>
    expect(keyOrigin(at(target), at(handler))).toBe(origin),
  );
});
