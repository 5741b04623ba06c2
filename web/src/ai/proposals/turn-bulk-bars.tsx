// The bulk bars of one chat turn, wired to the chat's batch apply through the proposal context.

import { useProposalChat } from "../transcript/chat-context";
import type { TranscriptItem } from "../transcript/transcript";
import { TurnBulkBars } from "./bulk-bars";

export function ChatTurnBulkBars({ turnItems }: { turnItems: readonly TranscriptItem[] }) {
  const chat = useProposalChat();
  if (!chat?.applyMany || !chat.dismissMany) return null;
  return (
    <TurnBulkBars
      turnItems={turnItems}
      running={chat.batchRunning === true}
      onApply={chat.applyMany}
      onDismiss={chat.dismissMany}
    />
  );
}
