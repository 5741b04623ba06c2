// Near-duplicate questions in Chromium against a varnel-server: the editor's quiet "相似题目 (n)" with
// the match side by side and the question before saving a near-copy; the import preview marking the
// questions the bank already holds and skipping them; the 查重 screen's groups, its category filter,
// and "keep one" archiving the others through the normal writes; no serious accessibility violation.
import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations } from "../support/browser-suite.js";
import { chooseOption } from "../support/select.js";

type Node = { type: string; text?: string; content?: Node[] };
const doc = (...paragraphs: string[]): Node => ({
  type: "doc",
  content: paragraphs.map((text) => ({ type: "paragraph", content: [{ type: "text", text }] })),
});

/** A single-choice question as the API takes it; `options` as [label, text], the first one right. */
function choiceQuestion(stem: string, options: [string, string][], categoryId: string) {
  return {
    type: "single_choice",
    title: doc(stem),
    answer: doc(options[0]?.[0] ?? "A"),
    analysis: null,
    categoryId,
    difficulty: "medium",
    options: options.map(([label, text], index) => ({ label, value: doc(text), isAnswer: index === 0 })),
  };
}

const MAMMAL_STEM = "在下列四种生活在海洋中的动物里，属于哺乳动物的是( )";
const MAMMAL_OPTIONS: [string, string][] = [
  ["A", "鲸"],
  ["B", "鲨鱼"],
  ["C", "海龟"],
  ["D", "带鱼"],
];
/** The same question as a colleague typed it: full-width brackets and spaces, the options reordered. */
const MAMMAL_RETYPED = choiceQuestion(
  "在下列四种生活在海洋中的动物里，属于哺乳动物的是（　）",
  [
    ["A", "鲸"],
    ["B", "带鱼"],
    ["C", "海龟"],
    ["D", "鲨鱼"],
  ],
  "",
);
const PHYSICS_STEM = "一个物体从静止开始做匀加速直线运动，第 3 秒内的位移是 5 米，求它的加速度。";

let biologyId = "";
let physicsId = "";
const ids: Record<string, string> = {};

const suite = browserSuite(async (s) => {
  const category = async (name: string) =>
    ((await s.api("POST", "/api/q/categories", { name })).json as { id: string }).id;
  biologyId = await category("生物");
  physicsId = await category("物理");
  const create = async (name: string, body: unknown) => {
    const answer = await s.api("POST", "/api/q/questions", body);
    if (answer.status >= 300)
      throw new Error(`seeding ${name}: ${answer.status} ${JSON.stringify(answer.json)}`);
    ids[name] = (answer.json as { id: string }).id;
  };
  await create("mammal", choiceQuestion(MAMMAL_STEM, MAMMAL_OPTIONS, biologyId));
  await create("retyped", { ...MAMMAL_RETYPED, categoryId: biologyId });
  await create("physics", {
    type: "short_answer",
    title: doc(PHYSICS_STEM),
    answer: doc("2 m/s²"),
    analysis: null,
    categoryId: physicsId,
    difficulty: "medium",
    options: [],
  });
});

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);
const questionTotal = async () =>
  ((await api("POST", "/api/q/questions/list", { page: 1, pageSize: 1 })).json as { total: number }).total;

/** Pastes plain text into a rich input the way a clipboard paste arrives. */
async function paste(input: Locator, text: string): Promise<void> {
  await input.click();
  await input.evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    element.dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
    );
  }, text);
}

describe("near-duplicate questions", () => {
  it("hints at similar questions in the editor, shows one side by side, and asks before saving a near-copy", async () => {
    const before = await questionTotal();
    const page = await suite.open("/q/questions/new");
    await page.getByRole("button", { name: "保存题目" }).waitFor();
    await paste(
      page.getByRole("textbox", { name: "题目内容" }),
      "在下列四种生活在海洋中的动物里，属于哺乳动物的是（　）\nA. 鲸\nB. 鲨鱼\nC. 海龟\nD. 带鱼\n答案：A",
    );

    // Both stored copies match; the hint says so without a word from the user.
    const hint = page.getByRole("button", { name: /^相似题目 \(\d+\)$/ });
    await hint.waitFor();
    expect(await hint.textContent()).toBe("相似题目 (2)");
    await hint.click();
    const dialog = page.getByRole("dialog", { name: "相似题目" });
    await dialog.getByText(/^相似度 \d+%/).waitFor();
    await dialog.getByRole("heading", { name: "题库中的题目" }).waitFor();
    // What differs between the typed question and the stored one is marked.
    expect(await dialog.locator("mark").count()).toBeGreaterThan(0);
    expect(await seriousViolations(page, { exclude: "[data-sonner-toaster]" })).toEqual([]);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "保存题目" }).click();
    const ask = page.getByRole("alertdialog", { name: "题库中已有高度相似的题目，仍要保存吗？" });
    await ask.waitFor();
    await ask
      .getByText(/属于哺乳动物的是/)
      .first()
      .waitFor();
    expect(await seriousViolations(page, { exclude: "[data-sonner-toaster]" })).toEqual([]);
    await ask.getByRole("button", { name: "返回修改" }).click();
    await ask.waitFor({ state: "detached" });
    expect(await questionTotal()).toBe(before);

    await page.getByRole("button", { name: "保存题目" }).click();
    await ask.getByRole("button", { name: "仍要保存" }).click();
    await page.getByText("题目已创建").waitFor();
    expect(await questionTotal()).toBe(before + 1);
    // The saved question is not its own match: the hint counts the two stored before it.
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);
    await page.getByRole("button", { name: "相似题目 (2)" }).waitFor();
    await api("DELETE", `/api/q/questions/${new URL(page.url()).pathname.split("/").at(-1)}`);
  }, 120_000);

  it("marks the pasted questions the bank already holds, skips them by default and imports the rest", async () => {
    const before = await questionTotal();
    const page = await suite.open("/q/papers/fast");
    await page.locator("#paper-parse-editor").waitFor();
    await paste(
      page.locator("#paper-parse-editor"),
      [
        "海洋生物小测",
        "一、选择题",
        "1. 在下列四种生活在海洋中的动物里，属于哺乳动物的是（ ）",
        "A. 鲸",
        "B. 鲨鱼",
        "C. 海龟",
        "D. 带鱼",
        "2. 珊瑚礁主要由哪一类生物的骨骼堆积形成？",
        "A. 珊瑚虫",
        "B. 海藻",
        "C. 贝类",
        "D. 海绵",
      ].join("\n"),
    );
    await page.getByRole("button", { name: "生成预览" }).click();
    const preview = page.getByRole("region", { name: "解析结果预览" });
    const mark = preview.getByTestId("duplicate-mark");
    await mark.waitFor();
    expect(await mark.count()).toBe(1);
    expect(await mark.getByText(/^疑似重复 \d+%$/).count()).toBe(1);
    const skip = mark.getByLabel("跳过此题");
    expect(await skip.isChecked()).toBe(true);
    expect(await seriousViolations(page, { exclude: "[data-sonner-toaster]" })).toEqual([]);

    await page.getByRole("button", { name: "确认导入" }).click();
    await page.waitForURL(/\/q\/papers\/(?!fast$)[^/]+$/);
    const paperId = new URL(page.url()).pathname.split("/").at(-1) ?? "";
    const paper = (await api("GET", `/api/q/papers/${paperId}`)).json as {
      sections: { items: { question?: { title?: Node } }[] }[];
    };
    const stems = paper.sections.flatMap((section) =>
      section.items.map((item) => item.question?.title?.content?.[0]?.content?.[0]?.text),
    );
    expect(stems).toEqual(["珊瑚礁主要由哪一类生物的骨骼堆积形成？"]);
    expect(await questionTotal()).toBe(before + 1);
  }, 120_000);

  it("lists the groups on 查重, filters by category, and keeps one while archiving the others", async () => {
    const page = await suite.open("/q/duplicates");
    await page.getByRole("heading", { name: "查重", level: 1 }).waitFor();
    const group = page.getByTestId("duplicate-group").filter({ hasText: "哺乳动物" });
    await group.waitFor();
    await group.getByText("在下列四种生活在海洋中的动物里，属于哺乳动物的是( )").waitFor();
    await group.getByText(/属于哺乳动物的是（/).waitFor();
    expect(await group.locator("mark").count()).toBeGreaterThan(0);
    expect(await seriousViolations(page, { exclude: "[data-sonner-toaster]" })).toEqual([]);

    await chooseOption(page.getByLabel("分类", { exact: true }), { label: "物理" });
    await page.getByText(/^未发现相似度达到 \d+% 的重复题目$/).waitFor();
    await chooseOption(page.getByLabel("分类", { exact: true }), { label: "生物" });
    await group.waitFor();

    // Keep the colleague's retyped copy; the first one is archived, from the revision read.
    await group
      .locator("div")
      .filter({ hasText: /属于哺乳动物的是（/ })
      .getByRole("radio", { name: "保留此题" })
      .check();
    await group.getByRole("button", { name: "保留所选，归档其余 1 题" }).click();
    await page.getByText("已归档").waitFor();
    await group.waitFor({ state: "detached" });

    const status = async (id: string | undefined) =>
      ((await api("GET", `/api/q/questions/${id}`)).json as { status?: string }).status;
    expect(await status(ids.mammal)).toBe("archived");
    expect(await status(ids.retyped)).toBe("active");
    expect(await status(ids.physics)).toBe("active");
  }, 120_000);
});
