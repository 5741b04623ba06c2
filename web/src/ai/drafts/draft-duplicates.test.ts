// Which drafts the bank already holds are left unselected by default, once each.
import type { SkillDraft } from "@varnel/protocol";
import { describe, expect, it } from "vitest";
import { contentToPlainText } from "@/lib/records";
import { draftSearchBodies, duplicateDefaults } from "./draft-duplicates";
import type { DraftReview } from "./draft-record";

const draft = (id: string, title = `题 ${id}`): SkillDraft => ({
  id,
  question: { type: "short_answer", title, answer: "答" },
  issues: [],
  source: { documentName: "讲义", paragraphs: [0, 0], page: null },
});

const review = (extra: Partial<DraftReview> = {}): DraftReview => ({
  drafts: [draft("a"), draft("b"), draft("c")],
  edits: {},
  excluded: [],
  saved: {},
  categoryId: "none",
  difficulty: "none",
  ...extra,
});

const match = (similarity: number) => ({ id: `q${similarity}`, similarity, title: "t" });

describe("duplicate defaults", () => {
  it.each([
    ["only the drafts at or above the line", {}, [], [match(0.95), match(0.9), null], ["a"], ["a"]],
    ["added to what the user left out", { excluded: ["c"] }, [], [match(1), null, null], ["c", "a"], ["a"]],
    [
      "never twice: a draft selected again stays selected",
      {},
      ["a"],
      [match(0.99), match(0.97), null],
      ["b"],
      ["a", "b"],
    ],
    [
      "never for a saved draft, which finds itself",
      { saved: { a: { status: "saved" as const } } },
      [],
      [match(1), null, null],
      null,
      null,
    ],
  ])("%s", (_name, extra, applied, matches, excluded, defaults) => {
    const change = duplicateDefaults(review(extra), matches, applied);
    expect(change?.excluded ?? null).toEqual(excluded);
    expect(change?.duplicateDefaults ?? null).toEqual(defaults);
  });

  it("searches a draft as edited, and not at all with a blank stem", () => {
    const bodies = draftSearchBodies(
      review({
        drafts: [draft("a"), draft("b", "  ")],
        edits: { a: { type: "short_answer", title: "改过的题干", answer: "答" } },
      }),
    );
    expect(contentToPlainText((bodies[0] as { title: unknown }).title)).toBe("改过的题干");
    expect(bodies[1]).toBeNull();
  });
});
