// The question editor in Chromium against a seeded varnel-server: a question pasted in fast mode is
// saved and listed; the modes switch both ways; a formula and an uploaded picture survive a reload;
// a picture pasted from a word processor is moved to the media store, one left a data URL holds the
// save back; a composite question's parts are written; a refused save keeps what was typed; leaving
// a changed editor asks first; an unchanged save keeps a fill-in-the-blank type; an empty stem is
// refused; formulas that do not typeset are listed before saving; no serious accessibility violation.

import { readFileSync } from "node:fs";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, seriousViolations, signInIfAsked } from "../support/browser-suite.js";
import { chooseOption, chosenValue } from "../support/select.js";

let algebraId: string;

type Node = { type?: string; text?: string; attrs?: Record<string, unknown>; content?: Node[] };
type StoredQuestion = {
  id: string;
  type: string;
  title: Node;
  answer: Node | null;
  analysis: Node | null;
  categoryId: string | null;
  difficulty: string;
  options?: { label: string; value: Node | null; isAnswer?: boolean }[] | null;
  subQuestions?: { type: string; title: Node; answer: Node | null; content?: Node | null }[];
  tags?: { kind: string; value: string }[];
};

const api = (method: string, path: string, body?: unknown) => suite.api(method, path, body);
const stored = async (id: string) => (await api("GET", `/api/q/questions/${id}`)).json as StoredQuestion;

/** The text runs of a document, one string per block. */
function lines(node: Node | null | undefined): string[] {
  const text = (n: Node): string => (n.text ?? "") + (n.content ?? []).map(text).join("");
  return (node?.content ?? []).map(text);
}

function nodesOf(node: Node | null | undefined, type: string): Node[] {
  if (!node) return [];
  return [
    ...(node.type === type ? [node] : []),
    ...(node.content ?? []).flatMap((child) => nodesOf(child, type)),
  ];
}

/** The first question of the sample maths paper: stem, four options, answer, explanation. */
const firstSampleQuestion = readFileSync(new URL("/work/shared/samples/paper-math.txt", "file://"), "utf8")
  .split("\n")
  .slice(2, 9)
  .join("\n");

// A 2×2 red PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

const suite = browserSuite(async () => {
  const category = await api("POST", "/api/q/categories", { name: "代数" });
  algebraId = (category.json as { id: string }).id;
});

async function open(path: string): Promise<Page> {
  const page = await suite.open(path);
  await page.getByRole("button", { name: "保存题目" }).waitFor();
  return page;
}

/** Pastes into a rich input the way a clipboard does, as plain text and optionally HTML. */
async function paste(input: Locator, text: string, html?: string): Promise<void> {
  await input.click();
  await input.evaluate(
    (element, data) => {
      const transfer = new DataTransfer();
      transfer.setData("text/plain", data.text);
      if (data.html !== undefined) transfer.setData("text/html", data.html);
      element.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
    },
    { text, html },
  );
}

const questionCount = async () =>
  ((await api("POST", "/api/q/questions/list", { page: 1, pageSize: 1 })).json as { total: number }).total;
const fastEditor = (page: Page) => page.getByRole("textbox", { name: "题目内容" });
const idFromUrl = (page: Page) => new URL(page.url()).pathname.split("/").at(-1) ?? "";

async function saveAndWait(page: Page, message: string): Promise<void> {
  await page.getByRole("button", { name: "保存题目" }).click();
  await page.getByText(message).waitFor();
}

describe("the question editor", () => {
  it("saves a pasted question, lists it, and switches modes both ways", async () => {
    const page = await open("/q/questions/new");
    await page.getByRole("button", { name: "快速版" }).and(page.locator("[aria-pressed=true]")).waitFor();
    await paste(fastEditor(page), firstSampleQuestion);
    await chooseOption(page.getByLabel("分类", { exact: true }), { label: "代数" });
    await chooseOption(page.getByLabel("难度"), "hard");
    await page.getByText("标签（知识点 / 来源 / 年份 / 考试类型，逗号分隔可多个）").click();
    await page.getByLabel("知识点").fill("集合，交集、运算");
    await page.getByLabel("年份").fill("2026");
    await saveAndWait(page, "题目已创建");
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);
    const id = idFromUrl(page);
    expect(id).not.toBe("new");

    const saved = await stored(id);
    expect(saved).toMatchObject({ type: "single_choice", categoryId: algebraId, difficulty: "hard" });
    expect(lines(saved.title)).toEqual(["已知集合 A = {1, 2, 3}，B = {2, 3, 4}，则 A ∩ B =（ ）"]);
    expect(saved.options?.map((o) => [o.label, lines(o.value).join(), o.isAnswer])).toEqual([
      ["A", "{1}", false],
      ["B", "{2, 3}", true],
      ["C", "{1, 2, 3, 4}", false],
      ["D", "∅", false],
    ]);
    expect(lines(saved.answer)).toEqual(["B"]);
    expect(lines(saved.analysis)).toEqual(["交集是两个集合共有的元素，即 2 和 3。"]);
    expect(saved.tags).toEqual([
      { kind: "knowledge", value: "集合" },
      { kind: "knowledge", value: "交集" },
      { kind: "knowledge", value: "运算" },
      { kind: "year", value: "2026" },
    ]);

    // The stored question opens in fast mode as structured text.
    await fastEditor(page).getByText("答案：B").waitFor();
    await page.getByRole("button", { name: "结构化" }).click();
    await page.getByRole("textbox", { name: "题干", exact: true }).getByText("已知集合").waitFor();
    expect(await chosenValue(page.getByLabel("题型", { exact: true }))).toBe("single_choice");
    const marked = page.getByRole("button", { name: /^取消标记答案/ });
    expect(await marked.allInnerTexts()).toEqual(["B"]);
    // Marking C (from the keyboard) on a single-choice question moves the answer; the answer text
    // is edited too.
    await page.getByRole("button", { name: "标记为正确答案 C" }).press("Space");
    expect(await marked.allInnerTexts()).toEqual(["C"]);
    await page.getByRole("textbox", { name: "答案", exact: true }).fill("C");
    // Choosing the active mode again keeps every edit.
    await page.getByRole("button", { name: "结构化" }).click();
    expect(await marked.allInnerTexts()).toEqual(["C"]);
    await page.getByRole("button", { name: "快速版" }).press("Enter");
    await fastEditor(page).getByText("答案：C").waitFor();
    await fastEditor(page).getByText("C. {1, 2, 3, 4}").waitFor();

    await saveAndWait(page, "题目已更新");
    await page.waitForURL(/\/q\/questions$/);
    await page.getByRole("cell", { name: /已知集合 A = \{1, 2, 3\}/ }).waitFor();
    expect((await stored(id)).options?.find((o) => o.isAnswer)?.label).toBe("C");
  }, 120_000);

  it("keeps a formula and an uploaded picture across a reload", async () => {
    const page = await open("/q/questions/new");
    await page.getByRole("button", { name: "结构化" }).click();
    await chooseOption(page.getByLabel("题型", { exact: true }), "short_answer");
    const stem = page.getByRole("textbox", { name: "题干", exact: true });
    await stem.click();
    await page.keyboard.type("求值：");
    const stemPanel = page.locator("section").filter({ has: stem });
    await stemPanel.getByRole("button", { name: "插入公式" }).click();
    const formula = page.getByRole("dialog", { name: "插入公式" });
    const source = formula.getByLabel("在此输入 LaTeX 数学公式代码:");
    await source.fill("x^{2+1");
    await formula.getByText("公式有误：缺少 }").waitFor();
    await source.fill("x^2+1");
    await formula.locator(".katex").waitFor();
    await formula.getByRole("button", { name: "插入" }).click();
    await stem.locator(".katex").first().waitFor();
    // The picture goes into the answer, so it does not replace the selected formula.
    const answer = page.getByRole("textbox", { name: "答案", exact: true });
    await answer.fill("见图");
    const answerPanel = page.locator("section").filter({ has: answer });
    const chooser = page.waitForEvent("filechooser");
    await answerPanel.getByRole("button", { name: "插入图片" }).click();
    await (await chooser).setFiles({ name: "graph.png", mimeType: "image/png", buffer: PNG });
    await answer.locator('img[src*="/api/media/"]').waitFor();
    await saveAndWait(page, "题目已创建");
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);
    const id = idFromUrl(page);

    const saved = await stored(id);
    expect(saved.type).toBe("short_answer");
    expect(saved.options ?? null).toBeNull();
    expect(nodesOf(saved.title, "math").map((n) => n.attrs?.latex)).toEqual(["x^2+1"]);
    const [image] = nodesOf(saved.answer, "image");
    expect(String(image?.attrs?.src)).toMatch(/\/api\/media\//);

    await page.reload();
    await fastEditor(page).locator(".katex").first().waitFor();
    const shown = fastEditor(page).locator("img").first();
    await shown.waitFor();
    expect(await shown.evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(2);
  }, 120_000);

  it("moves a picture pasted from a word processor to the media store before saving it", async () => {
    const page = await open("/q/questions/new");
    await page.getByRole("button", { name: "结构化" }).click();
    await chooseOption(page.getByLabel("题型", { exact: true }), "short_answer");
    const stem = page.getByRole("textbox", { name: "题干", exact: true });
    const dataUrl = `data:image/png;base64,${PNG.toString("base64")}`;
    await paste(
      stem,
      "如图所示",
      `<html xmlns:o="urn:schemas-microsoft-com:office:office"><body><!--[if gte mso 9]><xml></xml><![endif]-->` +
        `<p class="MsoNormal"><span>如图所示</span><img src="${dataUrl}"></p><p class="MsoNormal"><o:p>&nbsp;</o:p></p>` +
        `<p class="MsoNormal"><img src="file:///C:/Users/a/image001.png"></p></body></html>`,
    );
    await stem.getByText("如图所示").waitFor();
    await stem.locator('img[src*="/api/media/"]').waitFor();
    expect(await stem.locator("img").count()).toBe(1);
    await saveAndWait(page, "题目已创建");
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);
    const saved = await stored(idFromUrl(page));
    expect(lines(saved.title).join("")).toBe("如图所示");
    expect(nodesOf(saved.title, "image").map((n) => String(n.attrs?.src))).toEqual([
      expect.stringMatching(/\/api\/media\//),
    ]);
  }, 120_000);

  it("sends nothing while a picture is still only a data URL", async () => {
    const page = await open("/q/questions/new");
    await page.getByRole("button", { name: "结构化" }).click();
    const stem = page.getByRole("textbox", { name: "题干", exact: true });
    // Bytes the server does not take for a picture, so the picture cannot be moved to the media store.
    await paste(stem, "坏图", '<p>坏图<img src="data:image/png;base64,AAAAAAAAAAAA"></p>');
    // A picture that cannot be decoded has no size, so it is only attached, never visible.
    await stem.locator('img[src^="data:"]').waitFor({ state: "attached" });
    const writes: string[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && request.url().endsWith("/api/q/questions"))
        writes.push(request.url());
    });
    await page.getByRole("button", { name: "保存题目" }).click();
    await page.getByText("部分图片仍在处理中，请稍候再试").waitFor();
    expect(writes).toEqual([]);
    expect(new URL(page.url()).pathname).toBe("/q/questions/new");
    await stem.getByText("坏图").waitFor();
  }, 120_000);

  it("writes the parts of a composite question with their explanations", async () => {
    const page = await open("/q/questions/new");
    await paste(
      fastEditor(page),
      [
        "阅读下面的材料，回答问题。",
        "1. 第一问",
        "A. 甲",
        "B. 乙",
        "答案：B",
        "2. 第二问",
        "答案：略",
        "解析：见材料",
      ].join("\n"),
    );
    await page.getByRole("button", { name: "结构化" }).click();
    await page.getByText("子题列表 (2)").waitFor();
    expect(await chosenValue(page.getByLabel("题型", { exact: true }))).toBe("composite");
    await page
      .getByRole("region", { name: "子题 1" })
      .getByRole("textbox", { name: "子题 1 子题干" })
      .getByText("第一问")
      .waitFor();
    await page.getByRole("button", { name: "添加子题" }).click();
    await page.getByRole("region", { name: "子题 3" }).waitFor();
    await page.getByRole("button", { name: "删除子题 3" }).click();
    await page.getByRole("region", { name: "子题 3" }).waitFor({ state: "detached" });
    await saveAndWait(page, "题目已创建");
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);

    const saved = await stored(idFromUrl(page));
    expect(saved.type).toBe("composite");
    expect(
      saved.subQuestions?.map((s) => [s.type, lines(s.title), lines(s.answer), lines(s.content)]),
    ).toEqual([
      ["single_choice", ["第一问"], ["B"], []],
      ["short_answer", ["第二问"], ["略"], ["见材料"]],
    ]);
  }, 120_000);

  it("keeps what was typed when the save is refused, and asks before leaving", async () => {
    const { json } = await api("POST", "/api/q/questions", {
      type: "short_answer",
      title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "将被删除" }] }] },
      answer: null,
      analysis: null,
      tags: [],
    });
    const id = (json as { id: string }).id;
    const page = await open(`/q/questions/${id}`);
    await fastEditor(page).getByText("将被删除").waitFor();
    await fastEditor(page).click();
    await page.keyboard.press("End");
    await page.keyboard.type("（已修改）");
    expect((await api("DELETE", `/api/q/questions/${id}`)).status).toBeLessThan(300);
    await page.getByRole("button", { name: "保存题目" }).click();
    await page.locator("[data-sonner-toast][data-type=error]").waitFor();
    await fastEditor(page).getByText("将被删除（已修改）").waitFor();
    expect(await page.getByRole("button", { name: "保存题目" }).isEnabled()).toBe(true);

    // Leaving asks first, in the page; declining stays with the text, accepting leaves.
    await page.getByRole("button", { name: "取消" }).click();
    const ask = page.getByRole("alertdialog");
    await ask.getByText("当前题目尚未保存，离开后修改将丢失。确定离开吗？").waitFor();
    expect(await seriousViolations(page, { exclude: "[data-sonner-toaster]" })).toEqual([]);
    await ask.getByRole("button", { name: "取消" }).click();
    await ask.waitFor({ state: "detached" });
    expect(new URL(page.url()).pathname).toBe(`/q/questions/${id}`);
    await fastEditor(page).getByText("将被删除（已修改）").waitFor();
    await page.getByRole("button", { name: "返回" }).click();
    await ask.getByRole("button", { name: "确定" }).click();
    await page.waitForURL((url) => url.pathname !== `/q/questions/${id}`);
  }, 120_000);

  it("keeps a fill-in-the-blank question's type on an unchanged save, and refuses an empty stem", async () => {
    const created = await api("POST", "/api/q/questions", {
      title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "1+1=____" }] }] },
      type: "fill_in_the_blank",
      difficulty: "easy",
      answer: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "2" }] }] },
      analysis: null,
      categoryId: null,
      options: null,
      tags: [],
    });
    const id = (created.json as { id: string }).id;
    let page = await open(`/q/questions/${id}`);
    await fastEditor(page).getByText("1+1=____").waitFor();
    await saveAndWait(page, "题目已更新");
    expect((await stored(id)).type).toBe("fill_in_the_blank");

    page = await open("/q/questions/new");
    const before = await questionCount();
    await page.getByRole("button", { name: "保存题目" }).click();
    await page.getByText("题干不能为空").waitFor();
    await fastEditor(page).click();
    await page.keyboard.type("答案：2");
    await page.getByRole("button", { name: "保存题目" }).click();
    await expect.poll(() => page.getByText("题干不能为空").count()).toBeGreaterThan(0);
    expect(new URL(page.url()).pathname).toBe("/q/questions/new");
    const after = await questionCount();
    expect(after).toBe(before);
  }, 120_000);

  it("lists the formulas that do not typeset before saving them", async () => {
    const page = await open("/q/questions/new");
    await fastEditor(page).click();
    await page.keyboard.type("化简：");
    await page.getByRole("button", { name: "插入公式" }).click();
    const formula = page.getByRole("dialog", { name: "插入公式" });
    await formula.getByLabel("在此输入 LaTeX 数学公式代码:").fill("\\sqr{2}");
    await formula.getByText("公式有误：未知的命令 \\sqr（第 1 个字符）").waitFor();
    expect(await seriousViolations(page)).toEqual([]);
    await formula.getByRole("button", { name: "插入" }).click();
    await fastEditor(page).getByText("公式有误：未知的命令 \\sqr（第 1 个字符）").waitFor();

    await page.getByRole("button", { name: "保存题目" }).click();
    const ask = page.getByRole("alertdialog", { name: "有 1 个公式无法显示" });
    await ask.getByText("\\sqr{2}", { exact: true }).waitFor();
    expect(await seriousViolations(page)).toEqual([]);
    await ask.getByRole("button", { name: "返回修改" }).click();
    await ask.waitFor({ state: "detached" });
    expect(new URL(page.url()).pathname).toBe("/q/questions/new");
    await page.getByRole("button", { name: "保存题目" }).click();
    await ask.getByRole("button", { name: "仍要保存" }).click();
    await page.getByText("题目已创建").waitFor();
    await page.waitForURL(/\/q\/questions\/(?!new$)[^/]+$/);
    const saved = await stored(idFromUrl(page));
    expect(nodesOf(saved.title, "math").map((node) => node.attrs?.latex)).toEqual(["\\sqr{2}"]);
  }, 120_000);

  it("shows the load failure of a question that does not exist", async () => {
    const page = await suite.newPage();
    await page.goto(`${suite.server.url}/q/questions/no-such-question`);
    await page.getByRole("alert").or(page.getByLabel("用户名或邮箱")).first().waitFor();
    await signInIfAsked(page);
    const alert = page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.innerText()).toMatch(/不存在|失败/);
  }, 120_000);

  it("has no critical or serious accessibility violation in either mode", async () => {
    const page = await open("/q/questions/new");
    const serious = () => seriousViolations(page);
    await fastEditor(page).waitFor();
    expect(await serious()).toEqual([]);
    // Structured mode with every kind of panel: a composite question whose part is a choice with
    // an option row.
    await page.getByRole("button", { name: "结构化" }).click();
    await chooseOption(page.getByLabel("题型", { exact: true }), "composite");
    await page.getByRole("button", { name: "添加子题" }).click();
    await chooseOption(page.getByLabel("子题 1 题型"), "multiple_choice");
    await page.getByRole("region", { name: "子题 1" }).getByRole("button", { name: "添加选项" }).click();
    await page.getByRole("button", { name: "标记为正确答案 A" }).waitFor();
    expect(await serious()).toEqual([]);
  }, 180_000);
});
