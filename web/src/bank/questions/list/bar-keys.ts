// The batch bar's keys: arrows move round the buttons, Home and End jump to the ends, Escape clears
// the selection unless a menu has the focus.

/** The index of the button to focus, "clear", or null when the key is not the bar's. */
export function barKeyTarget(
  key: string,
  current: number,
  count: number,
  inMenu: boolean,
): number | "clear" | null {
  if (key === "Escape") return inMenu ? null : "clear";
  if (count === 0) return null;
  switch (key) {
    case "ArrowRight":
      return current < 0 ? 0 : (current + 1) % count;
    case "ArrowLeft":
      return current < 0 ? count - 1 : (current - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}
