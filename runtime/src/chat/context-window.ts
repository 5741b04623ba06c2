// Keeping a long conversation inside the model's context window: the oldest whole turns are
// left out of the request (the stored conversation keeps them).
import type { AgentMessage } from "../pi/types";

const CJK = /[\u3000-\u9fff\uf900-\ufaff\uff00-\uffef]/g;

/** A rough token count: one per CJK character, one per four other characters. */
export function estimateTextTokens(text: string): number {
  const cjk = text.match(CJK)?.length ?? 0;
  return cjk + Math.ceil((text.length - cjk) / 4);
}

const messageTokens = (message: AgentMessage): number => estimateTextTokens(JSON.stringify(message)) + 4;

const isUser = (message: AgentMessage): boolean => (message as { role?: unknown }).role === "user";

/**
 * The longest suffix of whole turns (each starting at a user message) whose estimate fits in
 * `budget` tokens; the latest turn is always kept.
 */
export function fitToBudget(messages: AgentMessage[], budget: number): AgentMessage[] {
  let total = 0;
  let cut = messages.length;
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    total += messageTokens(messages[index] as AgentMessage);
    if (!isUser(messages[index] as AgentMessage)) continue;
    if (total > budget && cut < messages.length) break;
    cut = index;
  }
  return cut === 0 ? messages : messages.slice(cut);
}

/** Assumed for a model whose window is unknown (0): small enough for most models in use. */
const UNKNOWN_WINDOW = 32_000;

/** Budget for history: three quarters of the window, less room for the reply. */
export function historyBudget(contextWindow: number, maxTokens: number): number {
  const window = contextWindow > 0 ? contextWindow : UNKNOWN_WINDOW;
  return Math.max(2000, Math.floor(window * 0.75) - Math.min(maxTokens, Math.floor(window / 4)));
}
