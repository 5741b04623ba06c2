// "全部应用" and "全部忽略" in the chat: several proposals one after the other, with progress, the
// category order rule, a confirmation before deletions, and one banner with the counts at the end.
import { useCallback, useState } from "react";
import { blockedByOrderRule, ORDER_RULE_BANNER } from "../transcript/order-rule";
import type { ProposalItem, TranscriptItem } from "../transcript/transcript";
import { BATCH_DELETE_CONFIRM, batchBanner, rememberProposal } from "./chat-proposals";
import { checkPayload } from "./payload-checks";
import { isOpen, storedKindOf } from "./proposal-kinds";
import { proposedCategories, transcriptEntries } from "./proposed-category";
import { useProposalRunner } from "./use-proposal-runner";

export type ChatAccess = {
  chatId: string;
  conversationTitle?: string | undefined;
  items: () => readonly TranscriptItem[];
  update: (item: ProposalItem) => void;
  setBanner: (text: string | null) => void;
};

export type BatchProgress = { done: number; total: number };

function isProposalItem(item: TranscriptItem): item is ProposalItem {
  return storedKindOf(item.kind) !== null;
}

export function useApplyMany(chat: ChatAccess) {
  const runner = useProposalRunner();
  const [batch, setBatch] = useState<BatchProgress | null>(null);

  const change = useCallback(
    (item: ProposalItem) => {
      chat.update(item);
      rememberProposal(chat.chatId, item, chat.conversationTitle);
    },
    [chat],
  );

  const applyMany = useCallback(
    async (ids: string[]) => {
      const transcript = chat.items();
      const chosen = ids
        .map((id) => transcript.find((item) => item.id === id))
        .filter((item): item is ProposalItem => item !== undefined && isProposalItem(item));
      if (chosen.some((item) => item.kind === "question-delete-proposal")) {
        // The desktop host answers the system confirmation with a promise: await it in both modes,
        // since an unawaited promise would read as consent.
        const consent: boolean | Promise<boolean> = window.confirm(BATCH_DELETE_CONFIRM);
        if (!(await consent)) return;
      }
      const open = chosen.filter((item) => isOpen(item.state));
      if (open.length === 0) return;
      if (
        blockedByOrderRule(
          transcript,
          open.map((item) => item.kind),
        )
      ) {
        chat.setBanner(ORDER_RULE_BANNER);
        return;
      }
      chat.setBanner(null);
      setBatch({ done: 0, total: open.length });
      let applied = 0;
      let failed = 0;
      for (const [index, item] of open.entries()) {
        const kind = storedKindOf(item.kind);
        const check = kind ? checkPayload(kind, item.proposal) : null;
        if (!check?.ok) {
          failed += 1;
          change({ ...item, state: "failed", error: check?.message ?? "无法识别的提议。" });
        } else {
          const proposed = proposedCategories(transcriptEntries(chat.items()));
          const outcome = await runner.apply(check.proposal, proposed);
          const next: ProposalItem = { ...item, state: outcome.ok ? "applied" : "failed" };
          delete next.error;
          delete next.undo;
          if (outcome.undo) next.undo = outcome.undo;
          if (outcome.ok) applied += 1;
          else {
            failed += 1;
            next.error = outcome.report;
            console.error("[proposal apply batch]", kind, item.id, outcome.report);
          }
          change(next);
        }
        setBatch({ done: index + 1, total: open.length });
      }
      setBatch(null);
      chat.setBanner(
        batchBanner(
          applied,
          failed,
          open.every((item) => item.kind === "question-proposal"),
        ),
      );
    },
    [chat, change, runner],
  );

  const dismissMany = useCallback(
    (ids: string[]) => {
      for (const item of chat.items()) {
        if (ids.includes(item.id) && isProposalItem(item) && isOpen(item.state))
          change({ ...item, state: "dismissed" });
      }
    },
    [chat, change],
  );

  return { batch, applyMany, dismissMany };
}
