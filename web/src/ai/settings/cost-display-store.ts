// The one cost display setting every money view reads: browser storage plus listeners, so a change
// made on the usage tab redraws every open view at once.
import { useSyncExternalStore } from "react";
import { createSubscribers } from "../stores/subscribers";
import { COST_DISPLAY_KEY, type CostDisplay, parseCostDisplay } from "./cost-format";

const subscribers = createSubscribers();
let cachedText: string | null | undefined;
let cached: CostDisplay = parseCostDisplay(null);

function storedText(): string | null {
  try {
    return globalThis.localStorage?.getItem(COST_DISPLAY_KEY) ?? null;
  } catch {
    return null;
  }
}

export function readCostDisplay(): CostDisplay {
  const text = storedText();
  if (text !== cachedText) {
    cachedText = text;
    cached = parseCostDisplay(text);
  }
  return cached;
}

/** Merges a change into the current record and writes the whole record back at once. */
export function changeCostDisplay(change: Partial<CostDisplay>): void {
  const next = { ...readCostDisplay(), ...change };
  try {
    globalThis.localStorage?.setItem(COST_DISPLAY_KEY, JSON.stringify(next));
  } catch {
    // Storage refused: the views keep what they show.
  }
  subscribers.notify();
}

export function useCostDisplay(): CostDisplay {
  return useSyncExternalStore(subscribers.subscribe, readCostDisplay, readCostDisplay);
}
