import { describe, expect, it } from "vitest";
import type { AgentMessage } from "../pi/types";
import { estimateTextTokens, fitToBudget, historyBudget } from "./context-window";

const user = (text: string) => ({ role: "user", content: text, timestamp: 0 }) as AgentMessage;
const reply = (text: string) =>
  ({ role: "assistant", content: [{ type: "text", text }], timestamp: 0 }) as unknown as AgentMessage;

describe("fitting history into the context window", () => {
  it("counts Chinese characters one by one and other text by four", () => {
    expect(estimateTextTokens("题目题目")).toBe(4);
    expect(estimateTextTokens("abcdefgh")).toBe(2);
  });

  it("drops the oldest whole turns and keeps the latest even when it alone is too long", () => {
    const turns = [
      user("一".repeat(100)),
      reply("二".repeat(100)),
      user("三".repeat(100)),
      reply("四".repeat(100)),
      user("五"),
    ];
    expect(fitToBudget(turns, 10_000)).toHaveLength(5);
    const fitted = fitToBudget(turns, 300);
    expect(fitted[0]).toBe(turns[2]);
    expect(fitToBudget(turns, 1)).toEqual([turns[4]]);
  });

  it.each([
    [1_000_000, 384_000, 500_000],
    [128_000, 8_192, 87_808],
    [0, 0, 24_000],
    [4_000, 1_000, 2_000],
  ])("budgets %i tokens of window with %i for the reply as %i for history", (window, reply, budget) => {
    expect(historyBudget(window, reply)).toBe(budget);
  });
});
