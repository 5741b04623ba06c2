import { describe, expect, it } from "vitest";
import { type ChatItem, type ProposalItem, placeProposalCards, type TranscriptItem } from "./transcript";

const user = (id: string, timestamp?: number): ChatItem => ({
  kind: "chat",
  id,
  role: "user",
  text: id,
  state: "done",
  ...(timestamp === undefined ? {} : { timestamp }),
});
const reply = (id: string): ChatItem => ({
  kind: "chat",
  id,
  role: "assistant",
  text: id,
  state: "done",
  final: true,
});
const card = (id: string, at: number, turnIndex?: number): ProposalItem => ({
  kind: "question-proposal",
  id,
  proposal: {},
  state: "pending",
  at,
  ...(turnIndex === undefined ? {} : { turnIndex }),
});

const ids = (items: TranscriptItem[]) => items.map((item) => item.id);

describe("placeProposalCards", () => {
  it.each<[string, TranscriptItem[], ProposalItem[], string[]]>([
    [
      "by stored turn, before that turn's final reply",
      [user("u1"), reply("a1"), user("u2"), reply("a2")],
      [card("p2", 0, 2), card("p1", 0, 1), card("p1b", 0, 1)],
      ["u1", "p1", "p1b", "a1", "u2", "p2", "a2"],
    ],
    [
      "by time when no turn is stored: the last user message sent before the card",
      [user("u1", 100), reply("a1"), user("u2", 200), reply("a2")],
      [card("late", 250), card("early", 150), card("before-all", 50)],
      ["u1", "early", "before-all", "a1", "u2", "late", "a2"],
    ],
    [
      "a turn without an assistant message takes its cards at its end",
      [user("u1"), reply("a1"), user("u2")],
      [card("p", 0, 2)],
      ["u1", "a1", "u2", "p"],
    ],
    [
      "without timestamps or a turn the cards come after everything",
      [user("u1"), reply("a1"), user("u2"), reply("a2")],
      [card("loose", 10), card("p1", 0, 1)],
      ["u1", "p1", "a1", "u2", "a2", "loose"],
    ],
    [
      "a turn beyond the last one goes to the end, and a card already present is not doubled",
      [user("u1"), reply("a1"), card("dup", 0, 1)],
      [card("far", 0, 9), card("dup", 0, 1)],
      ["u1", "a1", "dup", "far"],
    ],
  ])("%s", (_name, items, cards, expected) => {
    expect(ids(placeProposalCards(items, cards))).toEqual(expected);
  });
});
