// The bulk bars of one chat turn, wired to the chat's batch apply through the proposal context.
import type { TranscriptItem } from "@/ai/chat/transcript";
import { TurnBulkBars } from "./bulk-bars";
import { useProposalChat } from "./chat-context";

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
