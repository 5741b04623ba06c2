// The pending bar's "save drafts": the same save as the run card's, on the run as the chat holds it.
import { useCallback } from "react";
import { useQApi } from "@/lib/qapi/provider";
import { saveRunDrafts } from "../drafts/draft-save";
import { draftStorage, storeRunDrafts } from "../drafts/draft-store";
import type { ChatSession } from "../transcript/chat-session";
import { categoryFirst } from "../transcript/order-rule";
import type { SkillRunItem } from "../transcript/transcript";

export function useSaveRunDrafts(chat: ChatSession) {
  const qApi = useQApi();
  return useCallback(
    (runId: string) => {
      const chatId = chat.snapshot().chatId;
      const current = () =>
        chat
          .snapshot()
          .items.find((item): item is SkillRunItem => item.id === runId && item.kind === "skill");
      const run = current();
      if (!run) return;
      void saveRunDrafts(
        {
          createQuestion: (body) => qApi.createQuestion(body),
          current: () => current() ?? run,
          change: (fields) => {
            const next: SkillRunItem = { ...(current() ?? run), ...fields };
            chat.update(runId, () => next);
            return next;
          },
          banner: (text) => chat.setBanner(text),
          store: (done) => storeRunDrafts(draftStorage(), chatId, done),
        },
        categoryFirst(chat.snapshot().items),
      );
    },
    [chat, qApi],
  );
}
