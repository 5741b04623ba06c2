// The events the runtime pushes on its own, as the payloads of the host event "ai://event".
// Chat and proposal events carry the chat's id; skill events carry the run's id.
import type { ProposalPayloads, SkillDraft } from "./proposals";
import type { ConversationStats, TurnUsage } from "./runtime-records";

type EventError = { error: { message: string } };

export type ChatEvent =
  | { type: "chat/started"; chatId: string; model: string }
  | { type: "chat/delta"; chatId: string; text: string }
  | { type: "chat/thinking"; chatId: string; text: string }
  | { type: "chat/completed"; chatId: string; text?: string; usage?: TurnUsage; stats?: ConversationStats }
  | { type: "chat/cancelled"; chatId: string }
  | ({ type: "chat/failed"; chatId: string } & EventError)
  | {
      type: "chat/tool-started";
      chatId: string;
      toolCallId: string;
      toolName: string;
      title?: string;
      /** The call's arguments as JSON text. */
      args?: string;
    }
  | {
      type: "chat/tool-completed";
      chatId: string;
      toolCallId: string;
      ok: boolean;
      result?: string;
      durationMs?: number;
    };

export type ConversationTitledEvent = {
  type: "conversation/titled";
  chatId: string;
  id: string;
  title: string;
};

export type ProposalEvent = {
  [T in keyof ProposalPayloads]: { type: T; chatId: string; proposal: ProposalPayloads[T] };
}[keyof ProposalPayloads];

export type SkillEvent =
  | { type: "skill/started"; runId: string; capabilityId: string; categoryId?: string }
  | {
      type: "skill/progress";
      runId: string;
      message: string;
      done?: number;
      total?: number;
      /** "warn" marks a warning. */
      level?: string;
    }
  | { type: "skill/completed"; runId: string; drafts?: SkillDraft[]; summary: string }
  | { type: "skill/cancelled"; runId: string; drafts?: SkillDraft[]; summary?: string }
  | ({ type: "skill/failed"; runId: string } & EventError);

export type RuntimeEvent = ChatEvent | ConversationTitledEvent | ProposalEvent | SkillEvent;

export type RuntimeEventType = RuntimeEvent["type"];

/** The event of one type. */
export type RuntimeEventOf<T extends RuntimeEventType> = Extract<RuntimeEvent, { type: T }>;
