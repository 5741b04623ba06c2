// How the chat view hands its proposal cards the transcript, the item update and the banner without
// threading them through every turn and step component.
import { createContext, type ReactNode, useContext } from "react";
import type { ProposalItem, SkillRunItem, TranscriptItem } from "./transcript";

export type ProposalChat = {
  transcript: readonly TranscriptItem[];
  conversationTitle?: string;
  onChange: (item: ProposalItem) => void;
  onBanner: (text: string) => void;
  /** Several proposals at once, and whether such a batch runs. */
  applyMany?: (ids: string[]) => void;
  dismissMany?: (ids: string[]) => void;
  batchRunning?: boolean;
  /** The conversation's id and a skill run's replacement, for the drafts review in run cards. */
  chatId?: string;
  onRunChange?: (item: SkillRunItem) => void;
};

const ProposalChatContext = createContext<ProposalChat | null>(null);

export function ProposalChatProvider({ value, children }: { value: ProposalChat; children: ReactNode }) {
  return <ProposalChatContext.Provider value={value}>{children}</ProposalChatContext.Provider>;
}

export function useProposalChat(): ProposalChat | null {
  return useContext(ProposalChatContext);
}
