import { describe, expect, it, vi } from "vitest";
import { createBankQueryClient } from "./cache";
import { bankKeys, bankQueries, invalidateBankKeys } from "./query-keys";
import type { QApi } from "./types";

function seeded() {
  const queryClient = createBankQueryClient();
  const keys = {
    page1: bankKeys.questions({ page: 1, pageSize: 20 }),
    page2: bankKeys.questions({ page: 2, pageSize: 20, type: "composite", sort: "type.asc" }),
    question: bankKeys.question("q1"),
    tags: bankKeys.questionTags(),
    picker: ["question-picker", 1],
    assemble: ["assemble-questions", "x"],
    categories: bankKeys.categories(),
    papers: bankKeys.papers(),
    paperA: bankKeys.paper("a"),
    paperB: bankKeys.paper("b"),
  };
  for (const key of Object.values(keys)) queryClient.setQueryData(key, { seeded: true });
  const invalidated = () =>
    Object.entries(keys)
      .filter(([, key]) => queryClient.getQueryState(key)?.isInvalidated)
      .map(([name]) => name);
  return { queryClient, invalidated };
}

describe("invalidation by prefix", () => {
  it.each<[string, (readonly unknown[])[], string[]]>([
    ["questions", [["questions"]], ["page1", "page2"]],
    ["tags and questions", [["question-tags"], ["questions"]], ["page1", "page2", "tags"]],
    ["one paper", [bankKeys.paper("a")], ["paperA"]],
    ["every paper", [bankKeys.paper()], ["paperA", "paperB"]],
    ["papers", [bankKeys.papers()], ["papers"]],
    ["categories", [bankKeys.categories()], ["categories"]],
  ])("of %s", async (_name, keys, expected) => {
    const { queryClient, invalidated } = seeded();
    await invalidateBankKeys(queryClient, ...keys);
    expect(invalidated().sort()).toEqual([...expected].sort());
  });
});

describe("bank keys and reads", () => {
  it("drops empty search fields and parses the sort", () => {
    expect(
      bankKeys.questions({ page: 3, pageSize: 50, search: "", tags: "a", sort: "updatedAt.desc" }),
    ).toEqual([
      "questions",
      3,
      50,
      undefined,
      undefined,
      undefined,
      undefined,
      undefined,
      "a",
      { field: "updatedAt", order: "desc" },
    ]);
  });

  it("disables single-record reads while the id is empty", () => {
    const qApi = {} as QApi;
    expect(bankQueries.question(qApi, "").enabled).toBe(false);
    expect(bankQueries.paper(qApi, "p").enabled).toBe(true);
  });

  it("fails a read whose operation gives no result", async () => {
    const queryClient = createBankQueryClient();
    const qApi = { getQuestion: vi.fn(async () => undefined) } as unknown as QApi;
    await expect(
      queryClient.fetchQuery({ ...bankQueries.question(qApi, "q1"), retry: false }),
    ).rejects.toThrow();
  });

  it("turns the list search into the list request", async () => {
    const listQuestions = vi.fn(async () => ({ data: [], total: 0 }));
    const queryClient = createBankQueryClient();
    await queryClient.fetchQuery(
      bankQueries.questions({ listQuestions } as unknown as QApi, { page: 2, pageSize: 20, category: "c" }),
    );
    expect(listQuestions).toHaveBeenCalledWith({ page: 2, pageSize: 20, filters: { categoryId: "c" } });
  });
});
