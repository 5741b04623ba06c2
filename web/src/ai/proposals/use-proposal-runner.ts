// Applies and undoes proposals through the signed-in bank and media store, then marks the cached reads
// it touched stale. One owner for the async work; callers decide what the user sees.
import { useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { useMedia } from "@/lib/media";
import { invalidateBankKeys, useQApi } from "@/lib/qapi";
import {
  type ApplyOutcome,
  applyProposal,
  type BankAccess,
  type UndoOutcome,
  undoApply,
} from "./apply-executor";
import { staleKeys } from "./apply-texts";
import type { TypedProposal } from "./proposal-kinds";
import type { ProposedCategory } from "./proposed-category";
import type { UndoAction } from "./undo-action";

export type ProposalRunner = {
  /** `proposed`: the new categories proposed in the same conversation. */
  apply(proposal: TypedProposal, proposed?: readonly ProposedCategory[]): Promise<ApplyOutcome>;
  undo(proposal: TypedProposal, undo: UndoAction): Promise<UndoOutcome>;
};

export function useProposalRunner(): ProposalRunner {
  const qApi = useQApi();
  const media = useMedia();
  const queryClient = useQueryClient();
  return useMemo(() => {
    const access: BankAccess = { qApi, uploadImage: (file) => media.uploadImage(file) };
    const refresh = (proposal: TypedProposal) =>
      invalidateBankKeys(queryClient, ...staleKeys(proposal)).catch(() => undefined);
    return {
      async apply(proposal, proposed) {
        const outcome = await applyProposal(access, proposal, proposed);
        if (outcome.ok || outcome.written.length > 0) await refresh(proposal);
        return outcome;
      },
      async undo(proposal, undo) {
        const outcome = await undoApply(access, undo);
        if (outcome.ok) await refresh(proposal);
        return outcome;
      },
    };
  }, [qApi, media, queryClient]);
}
