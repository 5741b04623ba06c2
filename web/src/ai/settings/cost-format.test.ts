import { describe, expect, it } from "vitest";
import {
  type CostDisplay,
  formatExactMoney,
  formatMoney,
  formatTokens,
  parseCostDisplay,
  shortNumber,
} from "./cost-format";

const cny: CostDisplay = { unit: "cny", rate: 7.2 };
const usd: CostDisplay = { unit: "usd", rate: 7.2 };

describe("stored cost display", () => {
  it.each([
    [null, cny],
    ["not json", cny],
    ["null", cny],
    ['"usd"', cny],
    ['{"unit":"usd","rate":6.5}', { unit: "usd", rate: 6.5 }],
    ['{"unit":"eur","rate":6.5}', { unit: "cny", rate: 6.5 }],
    ['{"unit":"usd","rate":0}', usd],
    ['{"unit":"cny","rate":-3}', cny],
    ['{"unit":"cny","rate":"7"}', cny],
    ['{"unit":"usd"}', usd],
  ])("%j reads as %j", (text, expected) => expect(parseCostDisplay(text)).toEqual(expected));
});

describe("money", () => {
  it.each([
    [0.5, cny, "¥3.60"],
    [0.001, cny, "¥0.0072"],
    [0.0001, cny, "¥0.00072"],
    [0, cny, "¥0"],
    [0, usd, "$0"],
    [0.5, usd, "$0.5000"],
    [12.345, usd, "$12.35"],
    [0.0042, usd, "$0.0042"],
    [1.23e-7, usd, "$1.2e-7"],
    [0.01, { unit: "cny", rate: 1 }, "¥0.0100"],
  ] as const)("%d dollars as %j → %s", (amount, display, expected) =>
    expect(formatMoney(amount, display)).toBe(expected),
  );

  it.each([
    [1, "1.00"],
    [0.25, "0.2500"],
    [0.000001, "0.0000010"],
    [0.00000012, "1.2e-7"],
  ])("short number of %d is %s", (value, expected) => expect(shortNumber(value)).toBe(expected));

  it.each([
    [0.0123, "$0.0123 USD（Pi 计费口径）"],
    [0, "$0 USD（Pi 计费口径）"],
    [2, "$2 USD（Pi 计费口径）"],
    [1.5, "$1.5 USD（Pi 计费口径）"],
    [0.0000004, "$0 USD（Pi 计费口径）"],
    [0.1234567, "$0.123457 USD（Pi 计费口径）"],
  ])("exact money of %d is %s", (amount, expected) => expect(formatExactMoney(amount)).toBe(expected));
});

describe("token counts", () => {
  it.each([
    [0, "0"],
    [950, "950"],
    [999, "999"],
    [1000, "1.0k"],
    [12_345, "12.3k"],
    [1_000_000, "1.00M"],
    [2_500_000, "2.50M"],
  ])("%d tokens → %s", (count, expected) => expect(formatTokens(count)).toBe(expected));
});
