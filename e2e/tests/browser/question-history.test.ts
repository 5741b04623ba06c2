// A question's "历史版本" and the "回收站" against a real varnel-server in Chromium: the kept versions
// listed with who and what, one compared with the current question and restored after a
// confirmation as a version of its own; a deleted question found from the sidebar and brought back
// with its id. No serious accessibility violation.
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";

type StoredQuestion = { id: string; revision?: number; title: unknown };

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});
const question = (title: string) => ({
  type: "short_answer",
  title: doc(title),
  answer: null,
  analysis: null,
});

const suite = browserSuite();
const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);

async function createQuestion(title: string): Promise<string> {
  const { status, json } = await api("POST", "/api/q/questions", question(title));
  if (status !== 200) throw new Error(`seeding ${title} failed with HTTP ${status}`);
  return (json as { id: string }).id;
}

describe("历史版本", () => {
  it("lists the versions, compares one with the current question and restores it as a new version", async () => {
    const id = await createQuestion("最初的题干");
    const edited = await api("POST", `/api/q/questions/${id}`, {
      ...question("改过的题干"),
      baseRevision: 1,
    });
    expect(edited.status).toBe(200);

    const page = await suite.open(`/q/questions/${id}`);
    await page.getByRole("button", { name: "历史版本" }).click();
    const panel = page.getByRole("region", { name: "历史版本" });
    const entries = panel.getByRole("listitem");
    await entries.first().waitFor();
    const lines = await entries.allInnerTexts();
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^版本 2 · .+ · 编辑 · /);
    expect(lines[1]).toMatch(/^版本 1 · /);

    await panel.getByRole("button", { name: /^版本 1 · / }).click();
    const table = panel.getByRole("table");
    await table.waitFor();
    expect(await table.locator('tr[data-field="title"] td').allInnerTexts()).toEqual([
      "最初的题干",
      "改过的题干",
    ]);
    expect(await table.locator('tr[data-field="title"]').getAttribute("data-differs")).toBe("true");
    expect(await seriousViolations(page)).toEqual([]);

    await panel.getByRole("button", { name: "恢复此版本" }).click();
    await page.getByRole("button", { name: "恢复", exact: true }).click();
    await panel.getByRole("button", { name: /^版本 3 · .+ · 恢复 · / }).waitFor();
    const restored = (await api("GET", `/api/q/questions/${id}`)).json as StoredQuestion;
    expect(restored).toMatchObject({ revision: 3, title: doc("最初的题干") });
  });
});

describe("回收站", () => {
  it("is reached from the sidebar, lists a deleted question and brings it back with its id", async () => {
    const id = await createQuestion("误删的题目");
    expect((await api("DELETE", `/api/q/questions/${id}`)).status).toBe(200);

    const page = await suite.open("/q/questions");
    await page.getByRole("link", { name: "回收站" }).click();
    await page.getByRole("heading", { name: "回收站" }).waitFor();
    const row = page.getByRole("row").filter({ hasText: "误删的题目" });
    await row.waitFor();
    expect(await seriousViolations(page)).toEqual([]);

    await row.getByRole("button", { name: "恢复 误删的题目" }).click();
    await page.getByText("回收站是空的").waitFor();
    const back = await api("GET", `/api/q/questions/${id}`);
    expect(back.status).toBe(200);
    expect((back.json as StoredQuestion).title).toEqual(doc("误删的题目"));
  });
});
