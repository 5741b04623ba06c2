import { describe, expect, it } from "vitest";
import { createHttpQApi } from "./http";
import { readDuplicateGroupsAnswer } from "./similarity";

const member = (id: string, similarity = 0.97) => ({ id, similarity, title: `题 ${id}` });

describe("the duplicate-groups answer", () => {
  it.each([
    ["202 with a fraction", 202, { progress: 0.4 }, { state: "running", progress: 0.4 }],
    ["202 with a percent", 202, { progress: 40 }, { state: "running", progress: 0.4 }],
    ["202 with counts", 202, { done: 30, total: 120 }, { state: "running", progress: 0.25 }],
    ["202 saying nothing", 202, undefined, { state: "running", progress: null }],
    [
      "200 with groups",
      200,
      { items: [{ questions: [member("a", 1), member("b")] }], total: 3 },
      { state: "ready", items: [{ questions: [member("a", 1), member("b")] }], total: 3 },
    ],
    [
      "200 with a broken group and a member without an id, both passed over",
      200,
      { items: [{ questions: [member("a"), { title: "x" }] }, { nothing: true }], total: 2 },
      { state: "ready", items: [], total: 2 },
    ],
  ])("%s", (_name, status, body, expected) => {
    expect(readDuplicateGroupsAnswer(status, body)).toEqual(expected);
  });

  it("is read by its status through the HTTP client", async () => {
    const answers = [
      new Response('{"progress":0.5}', { status: 202 }),
      new Response(JSON.stringify({ items: [{ questions: [member("a"), member("b")] }], total: 1 }), {
        status: 200,
      }),
    ];
    const qApi = createHttpQApi({
      baseUrl: "http://bank.test",
      fetch: async () => answers.shift() ?? new Response("", { status: 500 }),
    });
    const request = { threshold: 0.9, page: 1, pageSize: 10 };
    expect(await qApi.findDuplicateGroups(request)).toEqual({ state: "running", progress: 0.5 });
    expect((await qApi.findDuplicateGroups(request)).state).toBe("ready");
  });
});
