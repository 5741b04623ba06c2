// One stored proposal in the inbox: its kind, AI advice and time, the card, and undo. Apply and undo
// hold the item's buttons busy until they end, however they end.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { checkPayload } from "../proposals/payload-checks";
import { ProposalCardView } from "../proposals/proposal-card-view";
import { KIND_LABELS } from "../proposals/proposal-kinds";
import type { StoredProposal } from "../proposals/proposal-store";
import { isUndoAction } from "../proposals/undo-action";
import type { ProposalRunner } from "../proposals/use-proposal-runner";
import { applyStored, dismissStored, undoStored, whileBusy } from "./inbox-actions";
import { VERDICT_TAGS } from "./inbox-view";

export type InboxItemProps = {
  conversationId: string;
  record: StoredProposal;
  names: ReadonlyMap<string, string>;
  runner: ProposalRunner;
  onStored: () => void;
  flat?: boolean;
};

export function InboxItem({ conversationId, record, names, runner, onStored, flat = false }: InboxItemProps) {
  const [busy, setBusy] = useState(false);
  const check = checkPayload(record.kind, record.payload);
  const review = record.aiReview;
  const line = (
    <p className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
      <span>{KIND_LABELS[record.kind]}</span>
      {typeof record.payload.batchId === "string" ? <span>批次</span> : null}
      {review ? (
        <Tooltip content={review.reasons.join("；")}>
          <button type="button" className="rounded bg-muted px-1 text-foreground">
            {VERDICT_TAGS[review.verdict]}
          </button>
        </Tooltip>
      ) : null}
      <time dateTime={new Date(record.at).toISOString()}>{new Date(record.at).toLocaleString("zh-CN")}</time>
    </p>
  );
  if (!check.ok) {
    return (
      <li className="space-y-1">
        {line}
        <p className="text-sm text-destructive">{check.message}</p>
      </li>
    );
  }
  const apply = () => whileBusy(setBusy, () => applyStored(runner, conversationId, record), onStored);
  const undo = () => whileBusy(setBusy, () => undoStored(runner, conversationId, record), onStored);
  return (
    <li className="space-y-1" id={`proposal-${record.id}`}>
      {line}
      {review ? <p className="text-xs">AI：{review.reasons.slice(0, 3).join("；")}</p> : null}
      <ProposalCardView
        proposal={check.proposal}
        state={record.state}
        error={record.error}
        busy={busy}
        categories={names}
        onApply={apply}
        flat={flat}
        onDismiss={() => {
          dismissStored(conversationId, record);
          onStored();
        }}
      />
      {isUndoAction(record.undo) && (record.state === "applied" || record.state === "failed") ? (
        <Button variant="link" size="sm" disabled={busy} onClick={undo}>
          撤销这次写入
        </Button>
      ) : null}
    </li>
  );
}
