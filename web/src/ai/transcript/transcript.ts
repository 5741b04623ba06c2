// The chat transcript's item model and its reducers. Each reducer takes the transcript and the current
// time and returns a new transcript; items that do not change keep their identity, so memoised rows
// re-render only when their own item changes.
import type { HistoryItem, TurnUsage } from "@/lib/ai";

export type ChatState = "streaming" | "done" | "error" | "cancelled";

export type ChatItem = {
  kind: "chat";
  id: string;
  role: "user" | "assistant";
  text: string;
  thinking?: string;
  state: ChatState;
  startedAt?: number;
  durationMs?: number;
  /** The last assistant message of a turn that has ended. */
  final?: boolean;
  error?: string;
  usage?: string;
  timestamp?: number;
};

export type ToolItem = {
  kind: "tool";
  id: string;
  toolCallId: string;
  toolName: string;
  title?: string;
  args?: string;
  result?: string;
  state: "running" | "done" | "error";
  startedAt?: number;
  durationMs?: number;
  timestamp?: number;
};

/** A skill run; its full shape belongs to the skills feature, the transcript needs only these. */
export type SkillRunItem = {
  kind: "skill";
  id: string;
  runId: string;
  capabilityId: string;
  documentName: string;
  state: "running" | "done" | "error" | "cancelled";
  startedAt?: number;
  [key: string]: unknown;
};

export const PROPOSAL_KINDS = [
  "category-proposal",
  "question-proposal",
  "question-update-proposal",
  "question-delete-proposal",
  "paper-update-proposal",
  "paper-proposal",
] as const;

export type ProposalItem = {
  kind: (typeof PROPOSAL_KINDS)[number];
  id: string;
  proposal: unknown;
  state: "pending" | "applied" | "dismissed" | "failed";
  at: number;
  error?: string;
  undo?: unknown;
  turnIndex?: number;
};

export type TranscriptItem = ChatItem | ToolItem | SkillRunItem | ProposalItem;
export type Transcript = readonly TranscriptItem[];

export function isProposal(item: TranscriptItem): item is ProposalItem {
  return (PROPOSAL_KINDS as readonly string[]).includes(item.kind);
}

export function isAssistant(item: TranscriptItem | undefined): item is ChatItem {
  return item?.kind === "chat" && item.role === "assistant";
}

export function isUser(item: TranscriptItem | undefined): item is ChatItem {
  return item?.kind === "chat" && item.role === "user";
}

/** Every streaming assistant message becomes done, with its duration when it knows its start. */
export function closeStreaming(items: Transcript, now: number): TranscriptItem[] {
  return items.map((item) => {
    if (!isAssistant(item) || item.state !== "streaming") return item;
    const closed: ChatItem = { ...item, state: "done" };
    if (item.startedAt !== undefined) closed.durationMs = now - item.startedAt;
    return closed;
  });
}

function appendPiece(
  items: Transcript,
  now: number,
  key: "text" | "thinking",
  piece: string,
): TranscriptItem[] {
  const last = items[items.length - 1];
  if (isAssistant(last) && last.state === "streaming") {
    const grown: ChatItem = { ...last, [key]: (last[key] ?? "") + piece };
    return [...items.slice(0, -1), grown];
  }
  const opened: ChatItem = {
    kind: "chat",
    id: `a-${now}-${items.length}`,
    role: "assistant",
    text: key === "text" ? piece : "",
    state: "streaming",
    startedAt: now,
  };
  if (key === "thinking") opened.thinking = piece;
  return [...closeStreaming(items, now), opened];
}

export function replyPiece(items: Transcript, now: number, text: string): TranscriptItem[] {
  return appendPiece(items, now, "text", text);
}

export function reasoningPiece(items: Transcript, now: number, text: string): TranscriptItem[] {
  return appendPiece(items, now, "thinking", text);
}

export function toolStarted(
  items: Transcript,
  now: number,
  call: { toolCallId: string; toolName: string; title?: string; args?: string },
): TranscriptItem[] {
  if (items.some((item) => item.kind === "tool" && item.toolCallId === call.toolCallId)) return [...items];
  const tool: ToolItem = {
    kind: "tool",
    id: `tool-${call.toolCallId}`,
    toolCallId: call.toolCallId,
    toolName: call.toolName,
    state: "running",
    startedAt: now,
  };
  if (call.title !== undefined) tool.title = call.title;
  if (call.args !== undefined) tool.args = call.args;
  return [...closeStreaming(items, now), tool];
}

export function toolCompleted(
  items: Transcript,
  done: { toolCallId: string; ok: boolean; result?: string; durationMs?: number },
): TranscriptItem[] {
  return items.map((item) => {
    if (item.kind !== "tool" || item.toolCallId !== done.toolCallId) return item;
    const next: ToolItem = { ...item, state: done.ok ? "done" : "error" };
    if (done.result !== undefined) next.result = done.result;
    if (done.durationMs !== undefined) next.durationMs = done.durationMs;
    return next;
  });
}

export type Finish = { state: ChatState; text?: string; usage?: string; error?: string };

/** Ends the turn: its last assistant message after the last user message becomes final. */
export function finishTurn(items: Transcript, now: number, finish: Finish): TranscriptItem[] {
  let lastUser = -1;
  let target = -1;
  items.forEach((item, index) => {
    if (isUser(item)) {
      lastUser = index;
      target = -1;
    } else if (isAssistant(item) && index > lastUser) target = index;
  });
  const closed = closeStreaming(items, now);
  if (target < 0) {
    const made: ChatItem = {
      kind: "chat",
      id: `a-${now}`,
      role: "assistant",
      text: finish.text ?? "",
      state: finish.state,
      startedAt: now,
      final: true,
    };
    if (finish.error !== undefined) made.error = finish.error;
    if (finish.usage !== undefined) made.usage = finish.usage;
    return [...closed, made];
  }
  const found = items[target] as ChatItem;
  const next: ChatItem = { ...(closed[target] as ChatItem), final: true, state: finish.state };
  if (next.text === "" && finish.text) next.text = finish.text;
  if (finish.error !== undefined) next.error = finish.error;
  if (finish.usage !== undefined) next.usage = finish.usage;
  if (found.startedAt !== undefined) next.durationMs = now - found.startedAt;
  closed[target] = next;
  return closed;
}

export function userMessage(now: number, text: string): ChatItem {
  return { kind: "chat", id: `u-${now}`, role: "user", text, state: "done" };
}

export function failedSend(now: number, error: string): ChatItem {
  return { kind: "chat", id: `e-${now}`, role: "assistant", text: "", state: "error", final: true, error };
}

/** A stored conversation's history as transcript items, with the end of every turn marked. */
export function historyToItems(conversationId: string, history: readonly HistoryItem[]): TranscriptItem[] {
  const items = history.map((entry, index): TranscriptItem => {
    if (entry.kind === "message") {
      const message: ChatItem = {
        kind: "chat",
        id: `history-${conversationId}-${index}`,
        role: entry.role,
        text: entry.text,
        state: "done",
      };
      if (entry.thinking !== undefined) message.thinking = entry.thinking;
      if (entry.timestamp !== undefined) message.timestamp = entry.timestamp;
      return message;
    }
    const tool: ToolItem = {
      kind: "tool",
      id: `history-tool-${entry.toolCallId}`,
      toolCallId: entry.toolCallId,
      toolName: entry.toolName,
      state: entry.isError === true ? "error" : "done",
    };
    for (const key of ["title", "args", "result"] as const) {
      const value = entry[key];
      if (value !== undefined) tool[key] = value;
    }
    if (entry.durationMs !== undefined) tool.durationMs = entry.durationMs;
    if (entry.timestamp !== undefined) tool.timestamp = entry.timestamp;
    return tool;
  });
  return markTurnEnds(items);
}

/** In every stretch from one user message to the next, the last assistant message is final. */
export function markTurnEnds(items: readonly TranscriptItem[]): TranscriptItem[] {
  const out = [...items];
  let lastAssistant = -1;
  const mark = () => {
    if (lastAssistant >= 0) out[lastAssistant] = { ...(out[lastAssistant] as ChatItem), final: true };
    lastAssistant = -1;
  };
  out.forEach((item, index) => {
    if (isUser(item)) mark();
    else if (isAssistant(item)) lastAssistant = index;
  });
  mark();
  return out;
}

/** Below 1000 as it is, else thousands with one decimal and "k". */
export function shortTokens(count: number): string {
  return count < 1000 ? String(count) : `${(count / 1000).toFixed(1)}k`;
}

/** The usage of a reply: input, output and cost parts that exist, joined with " · "; none gives undefined. */
export function usageText(
  usage: TurnUsage | undefined,
  money: (dollars: number) => string,
): string | undefined {
  if (!usage) return undefined;
  const parts: string[] = [];
  if (typeof usage.inputTokens === "number") parts.push(`${shortTokens(usage.inputTokens)} in`);
  if (typeof usage.outputTokens === "number") parts.push(`${shortTokens(usage.outputTokens)} out`);
  if (typeof usage.costTotal === "number" && usage.costTotal > 0) parts.push(money(usage.costTotal));
  return parts.length > 0 ? parts.join(" · ") : undefined;
}

/**
 * Places stored proposal cards into a transcript read back from history: each card goes to its turn
 * (its stored `turnIndex`, else the turn of the last user message sent before it), before that turn's
 * final reply; cards with no turn to go to come after everything.
 */
export function placeProposalCards(
  items: readonly TranscriptItem[],
  cards: readonly ProposalItem[],
): TranscriptItem[] {
  const users = items.flatMap((item, index) => (isUser(item) ? [index] : []));
  const stamps = users.map((index) => (items[index] as ChatItem).timestamp);
  const stamped = stamps.some((stamp) => stamp !== undefined);
  const byTurn = new Map<number, ProposalItem[]>();
  const loose: ProposalItem[] = [];
  const present = new Set(items.map((item) => item.id));
  for (const card of cards) {
    if (present.has(card.id)) continue;
    present.add(card.id);
    let turn = card.turnIndex !== undefined && card.turnIndex > 0 ? card.turnIndex : undefined;
    if (turn === undefined && stamped) {
      turn = 1;
      stamps.forEach((stamp, index) => {
        if (stamp !== undefined && stamp <= card.at) turn = index + 1;
      });
    }
    if (turn === undefined) loose.push(card);
    else byTurn.set(turn, [...(byTurn.get(turn) ?? []), card]);
  }
  const insertionPoint = (turn: number): number => {
    const start = users[turn - 1];
    if (start === undefined) return items.length;
    const end = users[turn] ?? items.length;
    let last = -1;
    for (let index = start + 1; index < end; index++) if (isAssistant(items[index])) last = index;
    return last >= 0 ? last : end;
  };
  const out: TranscriptItem[] = [...items];
  for (const turn of [...byTurn.keys()].sort((a, b) => b - a))
    out.splice(Math.min(insertionPoint(turn), out.length), 0, ...(byTurn.get(turn) ?? []));
  return [...out, ...loose];
}
