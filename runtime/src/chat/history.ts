// Turning stored Pi messages into what the interface shows: history items, stats, titles.
import type { ConversationStats, HistoryItem } from "@varnel/protocol";
import type { AgentMessage, AssistantMessage, ToolResultMessage, UserMessage } from "../pi/types";
import type { ConversationRecord } from "./conversations";

export type { ConversationStats, HistoryItem };

const isRole = <R extends string>(message: AgentMessage, role: R): boolean =>
  typeof message === "object" && message !== null && (message as { role?: unknown }).role === role;

export function userText(message: UserMessage): string {
  if (typeof message.content === "string") return message.content;
  return message.content.map((part) => (part.type === "text" ? part.text : "")).join("");
}

export function assistantText(message: AssistantMessage): string {
  return message.content.map((part) => (part.type === "text" ? part.text : "")).join("");
}

export function toolResultText(message: ToolResultMessage): string {
  return message.content.map((part) => (part.type === "text" ? part.text : "[图片]")).join("\n");
}

export function historyItems(record: ConversationRecord): HistoryItem[] {
  const results = new Map<string, ToolResultMessage>();
  for (const message of record.messages) {
    if (isRole(message, "toolResult")) {
      const result = message as ToolResultMessage;
      results.set(result.toolCallId, result);
    }
  }
  const items: HistoryItem[] = [];
  for (const message of record.messages) {
    if (isRole(message, "user")) {
      const user = message as UserMessage;
      items.push({ kind: "message", role: "user", text: userText(user), timestamp: user.timestamp });
    } else if (isRole(message, "assistant")) {
      const assistant = message as AssistantMessage;
      const text = assistantText(assistant);
      const thinking = assistant.content
        .map((part) => (part.type === "thinking" ? part.thinking : ""))
        .join("");
      if (text || thinking || assistant.content.length === 0) {
        const item: HistoryItem = {
          kind: "message",
          role: "assistant",
          text,
          timestamp: assistant.timestamp,
        };
        if (thinking) item.thinking = thinking;
        items.push(item);
      }
      for (const part of assistant.content) {
        if (part.type !== "toolCall") continue;
        const result = results.get(part.id);
        const meta = record.toolCalls[part.id] ?? {};
        const item: HistoryItem = {
          kind: "tool",
          toolCallId: part.id,
          toolName: part.name,
          args: JSON.stringify(part.arguments ?? {}),
          timestamp: meta.startedAt ?? assistant.timestamp,
        };
        if (meta.title) item.title = meta.title;
        if (result) {
          item.result = toolResultText(result);
          item.isError = result.isError;
        }
        if (meta.durationMs !== undefined) item.durationMs = meta.durationMs;
        items.push(item);
      }
    }
  }
  return items;
}

export function assistantMessages(messages: AgentMessage[]): AssistantMessage[] {
  return messages.filter((message) => isRole(message, "assistant")) as AssistantMessage[];
}

export function conversationStats(record: ConversationRecord): ConversationStats {
  const assistants = assistantMessages(record.messages);
  let cost = 0;
  let total = 0;
  for (const message of assistants) {
    cost += message.usage?.cost?.total ?? 0;
    total += message.usage?.totalTokens ?? 0;
  }
  const last = [...assistants].reverse().find((message) => (message.usage?.totalTokens ?? 0) > 0);
  let contextPercent: number | null = null;
  if (last && record.contextWindow) {
    const used = last.usage.input + last.usage.output + last.usage.cacheRead + last.usage.cacheWrite;
    contextPercent = Math.min(100, Math.round((used / record.contextWindow) * 1000) / 10);
  }
  const toolCalls = record.messages.filter((message) => isRole(message, "toolResult")).length;
  return { cost, tokens: { total }, contextPercent, toolCalls };
}

const firstLine = (text: string): string =>
  text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .find((line) => line !== "") ?? "";

const cut = (text: string, length: number): string =>
  [...text].length > length ? `${[...text].slice(0, length).join("")}…` : text;

/** A title from the first user message's first line; a preview from the latest reply. */
export function titleAndPreview(record: ConversationRecord): { title: string; preview: string } {
  const firstUser = record.messages.find((message) => isRole(message, "user")) as UserMessage | undefined;
  const title = cut(firstLine(firstUser ? userText(firstUser) : "").replace(/^\/+/, ""), 30) || "新对话";
  const lastReply = [...assistantMessages(record.messages)]
    .reverse()
    .find((message) => assistantText(message).trim());
  const preview = cut(firstLine(lastReply ? assistantText(lastReply) : ""), 80);
  return { title, preview };
}
