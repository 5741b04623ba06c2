// The edit mode's Alt-key shortcuts: which key press does what, and from where it counts.
import type { Direction } from "./structure-moves";

export type KeyPress = { key: string; altKey: boolean; shiftKey: boolean };

/** What the press started from: the handler's own element, an item row inside it, or a field or button. */
export type KeyOrigin = "self" | "item" | "field";

export type Shortcut =
  { kind: "move"; direction: Direction } | { kind: "change-section"; direction: Direction };

export const ITEM_SHORTCUTS = "Alt+ArrowUp Alt+ArrowDown Alt+Shift+ArrowUp Alt+Shift+ArrowDown";
export const SECTION_SHORTCUTS = "Alt+ArrowUp Alt+ArrowDown";

function directionOf(key: string): Direction | null {
  if (key === "ArrowUp") return "up";
  if (key === "ArrowDown") return "down";
  return null;
}

/**
 * The shortcut a press means to an item row or a section card, or null to leave it alone. A section
 * ignores presses that began on one of its items, so an item's shortcut never moves its section.
 */
export function readShortcut(press: KeyPress, at: "item" | "section", origin: KeyOrigin): Shortcut | null {
  const direction = directionOf(press.key);
  if (!press.altKey || direction === null || origin !== "self") return null;
  if (at === "item" && press.shiftKey) return { kind: "change-section", direction };
  return { kind: "move", direction };
}

const FIELD_SELECTOR = "input, textarea, select, button, [contenteditable]:not([contenteditable='false'])";

/** Where a key press began, relative to the element whose handler sees it. */
export function keyOrigin(target: EventTarget | null, handler: Element): KeyOrigin {
  if (!(target instanceof Element) || target === handler) return "self";
  if (target.closest(FIELD_SELECTOR)) return "field";
  const row = target.closest("[data-paper-item]");
  return row && row !== handler && handler.contains(row) ? "item" : "self";
}
