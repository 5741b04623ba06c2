// Money and token formats shared by every view that shows cost, and the cost display setting
// ("cny" with a rate, or "usd" as the engine bills) kept in browser storage.

export type CostUnit = "cny" | "usd";
export type CostDisplay = { unit: CostUnit; rate: number };

export const COST_DISPLAY_KEY = "varnel.desktop.costDisplay";
export const DEFAULT_COST_DISPLAY: CostDisplay = { unit: "cny", rate: 7.2 };

/** A usable rate: a finite number above 0. */
export function isValidRate(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

/** Reads the stored text; anything broken falls back part by part to the default. */
export function parseCostDisplay(text: string | null): CostDisplay {
  if (text === null) return DEFAULT_COST_DISPLAY;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return DEFAULT_COST_DISPLAY;
  }
  if (typeof value !== "object" || value === null) return DEFAULT_COST_DISPLAY;
  const record = value as { unit?: unknown; rate?: unknown };
  return {
    unit: record.unit === "usd" ? "usd" : "cny",
    rate: isValidRate(record.rate) ? record.rate : DEFAULT_COST_DISPLAY.rate,
  };
}

/** 0 as "0"; two decimals from 1, four from 0.01, else two significant digits. */
export function shortNumber(value: number): string {
  if (value === 0) return "0";
  const size = Math.abs(value);
  if (size >= 1) return value.toFixed(2);
  if (size >= 0.01) return value.toFixed(4);
  // toPrecision switches to the exponent form below 1e-6, as wanted.
  return value.toPrecision(2);
}

export function formatMoney(dollars: number, display: CostDisplay): string {
  return display.unit === "usd" ? `$${shortNumber(dollars)}` : `¥${shortNumber(dollars * display.rate)}`;
}

export function formatExactMoney(dollars: number): string {
  const digits = dollars.toFixed(6).replace(/0+$/, "").replace(/\.$/, "");
  return `$${digits} USD（Pi 计费口径）`;
}

export function formatTokens(count: number): string {
  if (count < 1000) return String(count);
  if (count < 1_000_000) return `${(count / 1000).toFixed(1)}k`;
  return `${(count / 1_000_000).toFixed(2)}M`;
}
