// The chat's proposals: each one kept in the local store from its arrival (so the inbox sees it too),
// "apply all" and "dismiss all", and what the cards and run cards read through the chat context.
import { useEffect, useMemo, useRef } from "react";
import { rememberProposal } from "../proposals/chat-proposals";
import { type ChatAccess, useApplyMany } from "../proposals/use-apply-many";
import type { ProposalChat } from "../transcript/chat-context";
import type { ChatSession, ChatSnapshot } from "../transcript/chat-session";
import { isProposal, type ProposalItem, type SkillRunItem } from "../transcript/transcript";

export function useChatProposals(chat: ChatSession, snapshot: ChatSnapshot, conversationTitle?: string) {
  const remembered = useRef(new Set<string>());
  useEffect(() => {
    for (const item of snapshot.items) {
      if (!isProposal(item) || remembered.current.has(item.id)) continue;
      remembered.current.add(item.id);
      if (item.state === "pending") rememberProposal(snapshot.chatId, item, conversationTitle);
    }
  }, [snapshot.items, snapshot.chatId, conversationTitle]);

  const access = useMemo<ChatAccess>(
    () => ({
      chatId: snapshot.chatId,
      conversationTitle,
      items: () => chat.snapshot().items,
      update: (item) => chat.update(item.id, () => item),
      setBanner: (text) => chat.setBanner(text),
    }),
    [snapshot.chatId, conversationTitle, chat],
  );
  const many = useApplyMany(access);

  const context = useMemo<ProposalChat>(
    () => ({
      transcript: snapshot.items,
      ...(conversationTitle ? { conversationTitle } : {}),
      onChange: (item: ProposalItem) => chat.update(item.id, () => item),
      onBanner: (text: string) => chat.setBanner(text),
      applyMany: (ids: string[]) => void many.applyMany(ids),
      dismissMany: many.dismissMany,
      batchRunning: many.batch !== null,
      chatId: snapshot.chatId,
      onRunChange: (item: SkillRunItem) => chat.update(item.id, () => item),
    }),
    [snapshot.items, snapshot.chatId, conversationTitle, chat, many],
  );
  return { many, context };
}
