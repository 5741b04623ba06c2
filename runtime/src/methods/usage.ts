// The usage summary over every stored conversation.
import { allConversations } from "../chat/conversations";
import { usageSummary as summarizeUsage } from "../chat/usage";

export async function usageSummary() {
  return summarizeUsage(await allConversations());
}
