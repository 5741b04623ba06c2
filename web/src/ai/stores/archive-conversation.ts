// Archiving a conversation from any navigation row: the store call and the toast that says where
// it can be restored.
import { toast } from "sonner";
import { describeAiFailure } from "@/lib/ai";
import { conversationsStore } from "./conversations-store";

export function archiveConversation(id: string): void {
  conversationsStore.setArchived(id, true).then(
    () => toast.success("对话已归档，可在设置 → 归档中恢复。"),
    (error: unknown) => toast.error(describeAiFailure(error)),
  );
}
