// The local proposal store: what is read back, what is skipped, and how it is pruned.
import { describe, expect, it } from "vitest";
import {
  type KeyValueStorage,
  readStore,
  STORE_KEY,
  type StoredProposal,
  storeProposal,
} from "./proposal-store";

function memory(initial?: string): KeyValueStorage & { raw: () => string | null } {
  let value: string | null = initial ?? null;
  return {
    getItem: (key) => (key === STORE_KEY ? value : null),
    setItem: (key, next) => {
      if (key === STORE_KEY) value = next;
    },
    raw: () => value,
  };
}

const record = (id: string, at: number, extra: Partial<StoredProposal> = {}): StoredProposal => ({
  id,
  kind: "category",
  payload: { id, action: "create", after: { name: id } },
  state: "pending",
  at,
  ...extra,
});

describe("readStore", () => {
  it.each([
    ["nothing stored", undefined],
    ["not JSON", "{"],
    ["no conversations", JSON.stringify({ version: 1 })],
    ["a list instead of a map", JSON.stringify({ version: 1, byConversation: [] })],
  ])("reads %s as empty", (_name, raw) => {
    expect(readStore(memory(raw)).byConversation).toEqual({});
  });

  it("skips records without a text id, a known kind or a payload record, keeping the rest", () => {
    const raw = JSON.stringify({
      version: 1,
      byConversation: {
        c1: [
          record("ok", 1),
          { ...record("x", 2), id: 5 },
          { ...record("y", 3), kind: "essay" },
          { ...record("z", 4), payload: [] },
        ],
        c2: [{ id: "bad" }],
      },
    });
    expect(readStore(memory(raw)).byConversation).toEqual({ c1: [record("ok", 1)] });
  });

  it("counts a storage that throws as empty", () => {
    const throwing: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(readStore(throwing).byConversation).toEqual({});
    expect(() => storeProposal(throwing, "c", record("p", 1))).not.toThrow();
  });
});

describe("storeProposal", () => {
  it("survives a restart: a fresh read gives back what was stored, the rewritten record moved to the end", () => {
    const storage = memory();
    storeProposal(storage, "c1", record("a", 1));
    storeProposal(storage, "c1", record("b", 2));
    storeProposal(
      storage,
      "c1",
      record("a", 3, { state: "applied", undo: { kind: "delete-category", categoryId: "k" } }),
    );
    const again = readStore(memory(storage.raw() ?? undefined));
    expect(again.byConversation.c1?.map((r) => [r.id, r.state])).toEqual([
      ["b", "pending"],
      ["a", "applied"],
    ]);
    expect(again.byConversation.c1?.[1]?.undo).toEqual({ kind: "delete-category", categoryId: "k" });
  });

  it("keeps a conversation's 20 latest records: the 21st drops the oldest", () => {
    const storage = memory();
    for (let i = 1; i <= 21; i++) storeProposal(storage, "c", record(`p${i}`, i));
    const ids = readStore(storage).byConversation.c?.map((r) => r.id);
    expect(ids).toHaveLength(20);
    expect(ids?.[0]).toBe("p2");
    expect(ids?.at(-1)).toBe("p21");
  });

  it("keeps 20 conversations: a 21st drops the one whose last record is oldest", () => {
    const storage = memory();
    // c0's record is written first but is the newest; c1's last record is the oldest.
    storeProposal(storage, "c0", record("p0", 1000));
    for (let i = 1; i <= 20; i++) storeProposal(storage, `c${i}`, record(`p${i}`, i));
    const kept = Object.keys(readStore(storage).byConversation);
    expect(kept).toHaveLength(20);
    expect(kept).toContain("c0");
    expect(kept).not.toContain("c1");
  });
});
