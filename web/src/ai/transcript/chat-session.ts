// One chat view's live state: the transcript, busy flag, model label, stats and banner, and how runtime
// events fold into them. Reply pieces are batched for 50 ms; a terminal event flushes the batch first,
// so no piece is lost or reordered. Plain code; the view subscribes to its snapshots.
import type { ConversationStats, RuntimeEventPayload, TurnUsage } from "@/lib/ai";
import { createSubscribers } from "../stores/subscribers";
import {
  closeStreaming,
  type Finish,
  failedSend,
  finishTurn,
  isUser,
  type ProposalItem,
  reasoningPiece,
  replyPiece,
  type Transcript,
  type TranscriptItem,
  toolCompleted,
  toolStarted,
  usageText,
  userMessage,
} from "./transcript";

export const REPLY_BATCH_MS = 50;

export type ChatSnapshot = {
  chatId: string;
  items: Transcript;
  busy: boolean;
  /** The model announced by the latest "chat/started". */
  modelLabel: string | null;
  stats: ConversationStats | null;
  banner: string | null;
};

export type ChatClock = {
  now: () => number;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
};

export type ChatSessionOptions = {
  chatId: string;
  clock?: ChatClock;
  /** The usage text's money part. */
  money: (dollars: number) => string;
  /** Called after every finished reply (status reload, list refresh, moving a new chat to its route). */
  onFinished?: (chatId: string) => void;
  /** Events of a skill run; the skills feature handles them. */
  onSkillEvent?: (event: RuntimeEventPayload) => void;
  onTitled?: () => void;
};

const PROPOSAL_ITEM_KIND: Record<string, ProposalItem["kind"]> = {
  "category/proposed": "category-proposal",
  "question/proposed": "question-proposal",
  "question/update-proposed": "question-update-proposal",
  "question/delete-proposed": "question-delete-proposal",
  "paper/proposed": "paper-proposal",
  "paper/update-proposed": "paper-update-proposal",
};

const realClock: ChatClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** "chat-", the time in base 36, "-", six random base-36 characters. */
export function makeChatId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = "";
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36);
  return `chat-${now.toString(36)}-${tail}`;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export class ChatSession {
  private state: ChatSnapshot;
  private readonly clock: ChatClock;
  private readonly subscribers = createSubscribers();
  private pending = "";
  private flushHandle: unknown = null;

  constructor(private readonly options: ChatSessionOptions) {
    this.clock = options.clock ?? realClock;
    this.state = {
      chatId: options.chatId,
      items: [],
      busy: false,
      modelLabel: null,
      stats: null,
      banner: null,
    };
  }

  snapshot = (): ChatSnapshot => this.state;

  subscribe = this.subscribers.subscribe;

  private set(change: Partial<ChatSnapshot>): void {
    this.state = { ...this.state, ...change };
    this.subscribers.notify();
  }

  private setItems(items: TranscriptItem[]): void {
    this.set({ items });
  }

  /** Shows another conversation (or a fresh one): pending pieces of the old one are dropped. */
  reset(chatId: string, items: TranscriptItem[] = [], stats: ConversationStats | null = null): void {
    this.cancelFlush();
    this.pending = "";
    this.set({ chatId, items, stats, busy: false });
  }

  setBanner(banner: string | null): void {
    if (banner !== this.state.banner) this.set({ banner });
  }

  /** Appends the user's message and marks the view busy; false when a reply is already running. */
  beginSend(message: string): boolean {
    if (this.state.busy) return false;
    const now = this.clock.now();
    this.set({
      banner: null,
      busy: true,
      items: [...closeStreaming(this.state.items, now), userMessage(now, message)],
    });
    return true;
  }

  failSend(error: string): void {
    this.set({ busy: false, items: [...this.state.items, failedSend(this.clock.now(), error)] });
  }

  /** Appends an item another feature made (a skill run), unless the transcript holds its id. */
  append(item: TranscriptItem): void {
    if (this.state.items.some((existing) => existing.id === item.id)) return;
    this.setItems([...closeStreaming(this.state.items, this.clock.now()), item]);
  }

  /** Replaces one item by id (skill runs and proposal cards change in place). */
  update(id: string, change: (item: TranscriptItem) => TranscriptItem): void {
    this.setItems(this.state.items.map((item) => (item.id === id ? change(item) : item)));
  }

  handleEvent(event: RuntimeEventPayload): void {
    const record = event as { type: string; chatId?: unknown; runId?: unknown } & Record<string, unknown>;
    if (record.type === "conversation/titled") {
      this.options.onTitled?.();
      return;
    }
    const proposalKind = PROPOSAL_ITEM_KIND[record.type];
    if (proposalKind) {
      if (record.chatId === this.state.chatId) this.addProposal(proposalKind, record.proposal);
      return;
    }
    if (typeof record.chatId === "string") {
      if (record.chatId === this.state.chatId) this.handleChatEvent(record);
      return;
    }
    if (typeof record.runId === "string") this.options.onSkillEvent?.(event);
  }

  private addProposal(kind: ProposalItem["kind"], proposal: unknown): void {
    const id = text((proposal as { id?: unknown } | null)?.id);
    if (id === undefined || this.state.items.some((item) => item.id === id)) return;
    const item: ProposalItem = { kind, id, proposal, state: "pending", at: this.clock.now() };
    const turnIndex = this.state.items.filter(isUser).length;
    if (turnIndex > 0) item.turnIndex = turnIndex;
    this.setItems([...this.state.items, item]);
  }

  private handleChatEvent(event: { type: string } & Record<string, unknown>): void {
    const now = this.clock.now();
    switch (event.type) {
      case "chat/started":
        this.set({
          modelLabel: text(event.model) ?? this.state.modelLabel,
          items: replyPiece(this.state.items, now, ""),
        });
        return;
      case "chat/delta":
        this.pending += text(event.text) ?? "";
        if (this.flushHandle === null)
          this.flushHandle = this.clock.setTimeout(() => this.flush(), REPLY_BATCH_MS);
        return;
      case "chat/thinking":
        this.setItems(reasoningPiece(this.state.items, now, text(event.text) ?? ""));
        return;
      case "chat/tool-started":
        this.flush();
        this.setItems(
          toolStarted(this.state.items, now, {
            toolCallId: String(event.toolCallId),
            toolName: String(event.toolName ?? ""),
            ...(text(event.title) !== undefined ? { title: text(event.title) as string } : {}),
            ...(text(event.args) !== undefined ? { args: text(event.args) as string } : {}),
          }),
        );
        return;
      case "chat/tool-completed": {
        const done: { toolCallId: string; ok: boolean; result?: string; durationMs?: number } = {
          toolCallId: String(event.toolCallId),
          ok: event.ok === true,
        };
        const result = text(event.result);
        if (result !== undefined) done.result = result;
        if (typeof event.durationMs === "number") done.durationMs = event.durationMs;
        this.setItems(toolCompleted(this.state.items, done));
        return;
      }
      case "chat/completed": {
        const finish: Finish = { state: "done" };
        const full = text(event.text);
        if (full !== undefined) finish.text = full;
        const usage = usageText(event.usage as TurnUsage | undefined, this.options.money);
        if (usage !== undefined) finish.usage = usage;
        const stats = (event.stats as ConversationStats | undefined) ?? null;
        this.finish(finish, stats);
        return;
      }
      case "chat/cancelled":
        this.finish({ state: "cancelled" });
        return;
      case "chat/failed": {
        const message = text((event.error as { message?: unknown } | undefined)?.message) ?? "";
        this.finish({ state: "error", error: message });
        return;
      }
      default:
        return;
    }
  }

  private cancelFlush(): void {
    if (this.flushHandle !== null) this.clock.clearTimeout(this.flushHandle);
    this.flushHandle = null;
  }

  /** Applies the buffered reply pieces as one. */
  flush(): void {
    this.cancelFlush();
    if (this.pending === "") return;
    const piece = this.pending;
    this.pending = "";
    this.setItems(replyPiece(this.state.items, this.clock.now(), piece));
  }

  private finish(finish: Finish, stats: ConversationStats | null = null): void {
    this.flush();
    const change: Partial<ChatSnapshot> = {
      busy: false,
      items: finishTurn(this.state.items, this.clock.now(), finish),
    };
    if (stats) change.stats = stats;
    this.set(change);
    this.options.onFinished?.(this.state.chatId);
  }

  /** The view's handlers change with its route; the session keeps the latest. */
  setHandlers(handlers: Pick<ChatSessionOptions, "onFinished" | "onSkillEvent" | "onTitled">): void {
    Object.assign(this.options, handlers);
  }

  /** Stops the batching timer; the view calls it when it closes. Subscribers remove themselves. */
  dispose(): void {
    this.cancelFlush();
  }
}
