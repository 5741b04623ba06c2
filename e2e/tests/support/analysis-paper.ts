// A small paper for the analysis tests, seeded through the bank API: two sections; knowledge points
// and categories on most items, one item with two knowledge points, one with neither tag nor
// category, a composite item with two parts, and half points. Its items add up to its total, 21.
import type { bankRequest } from "@varnel/test-support/varnel-server";

export const ANALYSIS_PAPER_TITLE = "高二数学/函数与几何:单元测验";
export const ANALYSIS_PAPER_TOTAL = 21;
export const UNTAGGED_TITLE = "没有知识点的填空题";

const doc = (text: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

const options = ["A", "B", "C", "D"].map((label) => ({
  label,
  value: doc(`选项${label}`),
  isAnswer: label === "A",
}));

type Api = (method: string, path: string, body?: unknown) => ReturnType<typeof bankRequest>;

async function created(api: Api, path: string, body: unknown): Promise<string> {
  const { status, json } = await api("POST", path, body);
  const id = (json as { id?: unknown } | null)?.id;
  if (status >= 300 || typeof id !== "string") throw new Error(`seeding ${path} failed with HTTP ${status}`);
  return id;
}

/** Seeds the paper and answers its id and the untagged question's id. */
export async function seedAnalysisPaper(api: Api): Promise<{ paperId: string; untaggedId: string }> {
  const maths = await created(api, "/api/q/categories", { name: "数学", sortOrder: 0 });
  const functions = await created(api, "/api/q/categories", { name: "函数", parentId: maths, sortOrder: 0 });
  const geometry = await created(api, "/api/q/categories", { name: "几何", parentId: maths, sortOrder: 1 });
  const question = (fields: Record<string, unknown>) =>
    created(api, "/api/q/questions", {
      type: "single_choice",
      answer: doc("A"),
      analysis: null,
      options,
      categoryId: null,
      difficulty: "medium",
      ...fields,
      tags: fields.tags ?? [],
    });
  const knowledge = (...values: string[]) => values.map((value) => ({ kind: "knowledge", value }));
  const first = await question({
    title: doc("函数 f(x)=x² 的单调递增区间是"),
    categoryId: functions,
    difficulty: "easy",
    tags: knowledge("函数"),
  });
  const second = await question({
    title: doc("函数 f(x)=x³−3x 的极大值是"),
    categoryId: functions,
    difficulty: "hard",
    tags: [...knowledge("函数", "导数"), { kind: "source", value: "教材" }],
  });
  const untaggedId = await question({ type: "fill_in_the_blank", title: doc(UNTAGGED_TITLE), options: [] });
  const composite = await question({
    type: "composite",
    title: doc("如图，在三角形 ABC 中，回答下列问题。"),
    options: [],
    categoryId: geometry,
    tags: knowledge("几何"),
    subQuestions: ["求角 A", "求边 BC"].map((text) => ({
      type: "short_answer",
      title: doc(text),
      answer: doc("略"),
      analysis: null,
    })),
  });
  const paperId = await created(api, "/api/q/papers", {
    title: ANALYSIS_PAPER_TITLE,
    description: "",
    timeLimit: 45,
    totalScore: ANALYSIS_PAPER_TOTAL,
  });
  const sections: [string, [string, number][]][] = [
    [
      "选择题",
      [
        [first, 2.5],
        [second, 5],
        [untaggedId, 1.5],
      ],
    ],
    ["解答题", [[composite, 12]]],
  ];
  for (const [title, items] of sections) {
    const sectionId = await created(api, "/api/q/paper-sections", { paperId, title });
    for (const [questionId, score] of items)
      await created(api, "/api/q/paper-items", { sectionId, questionId, score });
  }
  return { paperId, untaggedId };
}
