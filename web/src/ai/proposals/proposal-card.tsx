// The proposal card as the chat transcript places it: applies, undoes and dismisses through the bank,
// stores every state change and hands the changed item back to the chat.
import { useState } from "react";
import { toast } from "sonner";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { useCategories } from "@/lib/qapi/hooks";
import { useProposalChat } from "../transcript/chat-context";
import { blockedByOrderRule, ORDER_RULE_BANNER } from "../transcript/order-rule";
import type { ProposalItem } from "../transcript/transcript";
import { successText } from "./apply-texts";
import { batchItems, ChatQuestionBatch } from "./chat-batch";
import { checkPayload } from "./payload-checks";
import { ProposalCardView } from "./proposal-card-view";
import { storedKindOf } from "./proposal-kinds";
import { recordFromItem } from "./proposal-record";
import { browserStorage, storeProposal } from "./proposal-store";
import { proposedCategories, transcriptEntries, withProposedNames } from "./proposed-category";
import { isUndoAction } from "./undo-action";
import { useProposalRunner } from "./use-proposal-runner";

export type ProposalCardProps = {
  item: ProposalItem;
  chatId: string;
  conversationTitle?: string;
  /** The item after a state change; the chat replaces its transcript entry with it. */
  onChange?: (item: ProposalItem) => void;
  /** The chat's information banner; without one the outcome shows as a toast. */
  onBanner?: (text: string, tone: "success" | "error") => void;
  /** The category order rule holds this card back (see order-rule.ts). */
  blocked?: boolean;
};

export function useCategoryNames(): ReadonlyMap<string, string> {
  const categories = useCategories();
  return new Map((categories.data ?? []).map((category) => [category.id, category.name]));
}

/** A batched new question shows its batch once, at the first of them; the others show inside it. */
export function ProposalCard(props: ProposalCardProps) {
  const chat = useProposalChat();
  const batch = chat ? batchItems(chat.transcript, props.item) : [];
  if (batch.length < 2) return <SingleProposalCard {...props} />;
  if (batch[0]?.id !== props.item.id) return null;
  return (
    <ChatQuestionBatch items={batch}>
      {/* Each item's anchor is its own step row, which the chat view already marks. */}
      {batch.map((item) => (
        <SingleProposalCard key={item.id} {...props} item={item} flat />
      ))}
    </ChatQuestionBatch>
  );
}

function SingleProposalCard(props: ProposalCardProps & { flat?: boolean }) {
  const chat = useProposalChat();
  const { item: given, chatId } = props;
  const conversationTitle = props.conversationTitle ?? chat?.conversationTitle;
  const onChange = props.onChange ?? chat?.onChange;
  const onBanner = props.onBanner ?? (chat ? (text: string) => chat.onBanner(text) : undefined);
  const blocked = props.blocked ?? (chat ? blockedByOrderRule(chat.transcript, [given.kind]) : false);
  const runner = useProposalRunner();
  const proposed = chat ? proposedCategories(transcriptEntries(chat.transcript)) : [];
  const names = withProposedNames(useCategoryNames(), proposed);
  // A change shows at once; a new item from the chat replaces it.
  const [local, setLocal] = useState<{ from: ProposalItem; item: ProposalItem } | null>(null);
  const [busy, setBusy] = useState(false);
  const kind = storedKindOf(given.kind);
  const check = kind ? checkPayload(kind, given.proposal) : null;
  const current = local?.from === given ? local.item : given;

  if (!check?.ok) return <Alert tone="warning">{check?.message ?? "无法识别的提议。"}</Alert>;
  const proposal = check.proposal;

  const say = (text: string, tone: "success" | "error") => {
    if (onBanner) onBanner(text, tone);
    else if (tone === "success") toast.success(text);
    else toast.error(text);
  };

  const change = (next: ProposalItem) => {
    setLocal({ from: given, item: next });
    const record = recordFromItem(next, conversationTitle);
    if (record) storeProposal(browserStorage(), chatId, record);
    onChange?.(next);
  };

  const apply = async () => {
    if (blocked) {
      say(ORDER_RULE_BANNER, "error");
      return;
    }
    setBusy(true);
    const outcome = await runner.apply(proposal, proposed);
    if (outcome.ok) {
      const next: ProposalItem = { ...current, state: "applied" };
      delete next.error;
      if (outcome.undo) next.undo = outcome.undo;
      change(next);
      say(successText(proposal), "success");
    } else {
      const next: ProposalItem = { ...current, state: "failed", error: outcome.report };
      if (outcome.undo) next.undo = outcome.undo;
      change(next);
      console.error("[proposal apply]", proposal.kind, current.id, outcome.report);
      say(`应用提议失败：${outcome.message}`, "error");
    }
    setBusy(false);
  };

  const undo = async () => {
    if (!isUndoAction(current.undo)) return;
    setBusy(true);
    const outcome = await runner.undo(proposal, current.undo);
    if (outcome.ok) {
      const next: ProposalItem = { ...current, state: "pending" };
      delete next.error;
      delete next.undo;
      change(next);
      say("已撤销这次写入，提议回到待确认状态。", "success");
    } else {
      say(`撤销失败：${outcome.message}`, "error");
    }
    setBusy(false);
  };

  return (
    <div className="space-y-1">
      <ProposalCardView
        proposal={proposal}
        state={current.state}
        error={current.error}
        busy={busy}
        categories={names}
        flat={props.flat ?? false}
        onApply={apply}
        onDismiss={() => change({ ...current, state: "dismissed" })}
      />
      {isUndoAction(current.undo) && current.state !== "pending" && current.state !== "dismissed" ? (
        <Button variant="link" size="sm" disabled={busy} onClick={undo}>
          撤销这次写入
        </Button>
      ) : null}
    </div>
  );
}
