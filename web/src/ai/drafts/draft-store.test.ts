// The local drafts store: what is read back, what is skipped, how it is pruned, and restored runs.
import type { SkillDraft } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import type { SkillRunItem } from "../transcript/transcript";
import {
  CONVERSATIONS_KEPT,
  DRAFTS_KEY,
  type KeyValueStorage,
  readDraftStore,
  restoredRuns,
  storeRunDrafts,
} from "./draft-store";

function memory(initial?: string): KeyValueStorage & { raw: () => string | null } {
  let value: string | null = initial ?? null;
  return {
    getItem: (key) => (key === DRAFTS_KEY ? value : null),
    setItem: (key, next) => {
      if (key === DRAFTS_KEY) value = next;
    },
    raw: () => value,
  };
}

const draft = (id: string): SkillDraft => ({
  id,
  question: { type: "short_answer", title: `题 ${id}`, answer: "答" },
  issues: [],
  source: { documentName: "讲义", paragraphs: [0, 1], page: null },
});

const run = (runId: string, extra: Record<string, unknown> = {}): SkillRunItem => ({
  kind: "skill",
  id: runId,
  runId,
  capabilityId: "generate",
  documentName: "讲义",
  state: "done",
  drafts: [draft("d1")],
  ...extra,
});

const runIds = (storage: KeyValueStorage, conversationId: string) =>
  readDraftStore(storage).byConversation[conversationId]?.map((stored) => stored.runId);

describe("drafts store", () => {
  it.each([
    ["nothing stored", undefined],
    ["not JSON", "{"],
    ["no conversations", JSON.stringify({ version: 2 })],
    ["a list instead of a map", JSON.stringify({ version: 2, byConversation: [] })],
  ])("reads %s as empty", (_name, raw) => {
    expect(readDraftStore(memory(raw)).byConversation).toEqual({});
  });

  it("skips runs without a text run id, a text document name or a drafts list", () => {
    const good = { runId: "ok", capabilityId: "g", documentName: "讲义", savedAt: 5, drafts: [] };
    const raw = JSON.stringify({
      version: 2,
      byConversation: {
        c1: [good, { ...good, runId: 1 }, { ...good, documentName: null }, { ...good, drafts: {} }],
        c2: [{ runId: "bad" }],
      },
    });
    expect(readDraftStore(memory(raw)).byConversation).toEqual({
      c1: [{ ...good, edits: {}, excluded: [], saved: {}, categoryId: "none", difficulty: "none" }],
    });
  });

  it("counts a storage that throws on read as empty and ignores one that throws on write", () => {
    const throwing: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    expect(readDraftStore(throwing).byConversation).toEqual({});
    expect(() => storeRunDrafts(throwing, "c1", run("r1"))).not.toThrow();
  });

  it("never writes a run without drafts", () => {
    const storage = memory();
    storeRunDrafts(storage, "c1", run("r1", { drafts: [] }));
    storeRunDrafts(storage, "c1", run("r2", { drafts: undefined }));
    expect(storage.raw()).toBeNull();
  });

  it("keeps the review state, replaces a run written again and keeps the last 3 per conversation", () => {
    const storage = memory();
    storeRunDrafts(storage, "c1", run("r1"), 1);
    storeRunDrafts(storage, "c1", run("r2"), 2);
    storeRunDrafts(storage, "c1", run("r3"), 3);
    storeRunDrafts(storage, "c1", run("r1", { excluded: ["d1"], categoryId: "cat" }), 4);
    expect(runIds(storage, "c1")).toEqual(["r2", "r3", "r1"]);
    storeRunDrafts(storage, "c1", run("r4"), 5);
    expect(runIds(storage, "c1")).toEqual(["r3", "r1", "r4"]);
    expect(readDraftStore(storage).byConversation.c1?.[1]).toMatchObject({
      savedAt: 4,
      excluded: ["d1"],
      categoryId: "cat",
      difficulty: "none",
    });
    expect(JSON.parse(storage.raw() ?? "{}").version).toBe(2);
  });

  it("keeps the conversations whose last run was written most recently", () => {
    const storage = memory();
    // c0 is written first but refreshed last, so c1 is the oldest once one more conversation arrives.
    for (let index = 0; index < CONVERSATIONS_KEPT; index += 1) {
      storeRunDrafts(storage, `c${index}`, run("r"), 10 + index);
    }
    storeRunDrafts(storage, "c0", run("r2"), 100);
    storeRunDrafts(storage, "new", run("r"), 101);
    const kept = Object.keys(readDraftStore(storage).byConversation);
    expect(kept).toHaveLength(CONVERSATIONS_KEPT);
    expect(kept).toContain("c0");
    expect(kept).toContain("new");
    expect(kept).not.toContain("c1");
  });

  it("restores stored runs as finished local-draft runs, skipping runs the transcript holds", () => {
    const storage = memory();
    storeRunDrafts(storage, "c1", run("r1", { saved: { d1: { status: "saved" } } }), 1000);
    storeRunDrafts(storage, "c1", run("r2"), 2000);
    const [restored, ...rest] = restoredRuns(storage, "c1", [run("r2")]);
    expect(rest).toEqual([]);
    expect(restored).toMatchObject({
      kind: "skill",
      id: "restored-r1",
      runId: "r1",
      state: "done",
      preview: "",
      startedAt: 1000,
      progress: [],
      drafts: [draft("d1")],
      edits: {},
      excluded: [],
      saved: { d1: { status: "saved" } },
      categoryId: "none",
      difficulty: "none",
      saving: false,
      restored: true,
    });
    expect(restored?.summary).toMatch(/^已从本机草稿恢复（.+）。$/);
    expect(restoredRuns(storage, "other", [])).toEqual([]);
  });
});
