// A chat's proposals kept across a restart, and the batch banner.
import { describe, expect, it } from "vitest";
import type { ProposalItem } from "../transcript/transcript";
import { batchBanner, rememberProposal, storedCards } from "./chat-proposals";
import { type KeyValueStorage, readStore } from "./proposal-store";

function memory(): KeyValueStorage {
  const values = new Map<string, string>();
  return { getItem: (key) => values.get(key) ?? null, setItem: (key, value) => void values.set(key, value) };
}

describe("chat proposals in the store", () => {
  it("reopens an applied proposal as applied, without its undo, with its turn and the conversation title", () => {
    const storage = memory();
    const item: ProposalItem = {
      kind: "question-proposal",
      id: "p1",
      proposal: { id: "p1", question: { type: "short_answer", title: "题" } },
      state: "pending",
      at: 5,
      turnIndex: 2,
    };
    rememberProposal("c1", item, "函数复习", storage);
    rememberProposal(
      "c1",
      { ...item, state: "applied", undo: { kind: "delete-question", questionId: "q" } },
      "函数复习",
      storage,
    );
    expect(readStore(storage).byConversation.c1).toEqual([
      {
        id: "p1",
        kind: "question",
        payload: item.proposal,
        state: "applied",
        at: 5,
        turnIndex: 2,
        conversationTitle: "函数复习",
      },
    ]);
    expect(storedCards("c1", storage)).toEqual([{ ...item, state: "applied" }]);
    expect(storedCards("other", storage)).toEqual([]);
  });

  it.each([
    [2, 0, true, "已应用 2 道题。"],
    [1, 1, true, "已应用 1 道题，1 条失败。失败的仍保留在对话里，可以重试。"],
    [3, 0, false, "已应用 3 条提议。"],
  ])("batch banner %i applied %i failed", (applied, failed, questions, text) => {
    expect(batchBanner(applied, failed, questions)).toBe(text);
  });
});
