// A skill run in the real desktop window under Xvfb, with the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and a seeded varnel-server: the generate
// skill chosen from the slash menu, reference material imported from a file, the run card's progress
// entries and its end "已完成" with the drafts count; a second, slow run stopped with "停止" ends
// "已取消". Then a run's drafts reviewed: one corrected in the draft editor, the run classified, a save
// refused by the bank (its category deleted in between) and reported, and the next save written whole.
import { readFileSync } from "node:fs";
import { sleep } from "@varnel/test-support/processes";
import { bankRequest } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { MockRequest } from "../../../runtime/tests/fixtures/mock-model.js";
import { type AiDesktop, openAiDesktop } from "../support/ai-desktop.js";

const SAMPLE = "/work/shared/samples/reference-photosynthesis.md";

let desktop: AiDesktop;

const PAGE_HELPERS = `
  // Each run card as data: its header line, progress entries, the lines under them.
  const cards = () => [...document.querySelectorAll('section[aria-label^="技能运行："]')].map((card) => ({
    label: card.getAttribute("aria-label"),
    header: [...card.querySelector("button[aria-expanded]").querySelectorAll("span")].map((s) => s.textContent),
    progress: [...card.querySelectorAll("ol li")].map((li) => li.textContent),
    lines: [...card.querySelectorAll(":scope > div > p")].map((p) => p.textContent),
  }));
  // The drafts review of the first run card: badges, the save button, and each entry's text.
  const review = () => {
    const card = document.querySelector('section[aria-label^="技能运行："]');
    const panel = card.querySelector('[role="combobox"][aria-label="保存到类别"]').parentElement.parentElement;
    return {
      badges: [...panel.firstElementChild.children].map((b) => b.textContent),
      save: [...panel.querySelectorAll("button")].find((b) => b.textContent.startsWith("保存"))?.textContent ?? null,
      entries: [...panel.querySelectorAll('input[aria-label="选择该题"]')].map((box) => box.closest("li").textContent),
    };
  };
  const entry = (index) => [...document.querySelectorAll('input[aria-label="选择该题"]')][index]?.closest("li") ?? null;
  const banners = () => [...document.querySelectorAll('[role="status"]')].map((e) => e.textContent);
`;

const inPage = <T = unknown>(statements: string, args: unknown[] = []) =>
  desktop.inPage<T>(statements, args[0]);
const waitFor = <T>(expression: string, ready: (value: T) => boolean, what: string) =>
  desktop.waitFor<T>(expression, ready, what);

const userText = (request: MockRequest): string =>
  JSON.stringify(
    (request.body.messages as Array<{ role: string; content: unknown }>).filter(
      (message) => message.role === "user",
    ),
  );

/** The model's answer to one chunk: questions as a fenced JSON object. */
const reply = (questions: unknown[]) => ({
  chunks: [{ text: `\`\`\`json\n${JSON.stringify({ questions })}\n\`\`\`` }],
});

type Card = { label: string; header: string[]; progress: string[]; lines: string[] };

/** Categories for the drafts: one kept, one that is deleted between the review and the save. */
let kept = "";
let doomed = "";

beforeAll(async () => {
  desktop = await openAiDesktop({
    name: "skills",
    pageHelpers: PAGE_HELPERS,
    apiKey: "sk-e2e-skills",
    seed: async (server, token) => {
      const category = async (name: string) =>
        ((await bankRequest(server.url, token, "POST", "/api/q/categories", { name })).json as { id: string })
          .id;
      kept = await category("光合作用");
      doomed = await category("临时分类");
    },
  });
}, 240_000);

afterAll(async () => {
  await desktop?.stop();
});

describe("a skill run in the desktop window", () => {
  it("writes drafts from an imported file, then stops a slow second run", async () => {
    await desktop.openNewChat();
    await inPage(
      `setValue(document.querySelector('textarea[aria-label="消息"]'), "/");
       await new Promise((resolve) => setTimeout(resolve, 100));
       const option = [...document.querySelectorAll('[role="listbox"][aria-label="技能与命令"] [role="option"]')]
         .find((o) => o.textContent.includes("/根据资料出题"));
       option.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));`,
    );
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="参考资料"]') !== null`,
      Boolean,
      "the generate skill's composer",
    );
    // Import the material through the file input, as the "选择 .txt / .md" button's picker would.
    await inPage(
      `const file = new File([input], "reference-photosynthesis.md", { type: "text/markdown" });
       const picker = document.querySelector('input[type="file"]');
       const files = new DataTransfer();
       files.items.add(file);
       picker.files = files.files;
       picker.dispatchEvent(new Event("change", { bubbles: true }));`,
      [readFileSync(SAMPLE, "utf8")],
    );
    const imported = await waitFor<[string, string]>(
      `[document.querySelector('textarea[aria-label="参考资料"]').value, document.querySelector('input[aria-label="来源名称"]').value]`,
      ([text]) => text.includes("光合作用"),
      "the imported material",
    );
    expect(imported).toEqual([readFileSync(SAMPLE, "utf8"), "reference-photosynthesis.md"]);

    desktop.mock.enqueue((request) => {
      // The whole material fits one chunk; the answer cites its paragraphs.
      const prompt = userText(request);
      if (!prompt.includes("[#0] # 光合作用") || !prompt.includes("光饱和点")) {
        return { status: 400, body: JSON.stringify({ error: { message: `unexpected prompt ${prompt}` } }) };
      }
      return {
        ...reply([
          {
            type: "single_choice",
            title: "光合作用主要在哪种细胞器中进行？",
            options: [
              { label: "A", text: "线粒体" },
              { label: "B", text: "叶绿体", isAnswer: true },
            ],
            analysis: "叶肉细胞的叶绿体。",
            paragraphs: [3, 3],
          },
          {
            type: "short_answer",
            title: "光反应阶段在哪里进行？",
            answer: "类囊体薄膜上",
            paragraphs: [5, 5],
          },
          {
            type: "short_answer",
            title: "列举影响光合作用强度的因素。",
            answer: "光照强度、二氧化碳浓度、温度和水分",
            paragraphs: [7, 7],
          },
        ]),
        delayMs: 300,
      };
    });
    await inPage(`button("开始出题").click();`);
    const [done] = await waitFor<Card[]>(
      `cards()`,
      (list) => list[0]?.header.includes("已完成") ?? false,
      "the completed run",
    );
    expect(done?.label).toBe("技能运行：根据资料出题");
    expect(done?.header).toEqual(
      expect.arrayContaining(["根据资料出题", "reference-photosynthesis.md", "3 题", "已完成"]),
    );
    expect(done?.progress).toEqual([
      expect.stringMatching(/^共 \d+ 段，分 1 批处理。$/),
      "第 1 批：得到 3 道题。",
    ]);
    expect(done?.lines).toEqual(["共编写 3 道候选题。", "3 道候选题"]);

    // A second run whose answer is slow: stopped before it arrives, it ends cancelled with no drafts.
    desktop.mock.enqueue({
      ...reply([{ type: "short_answer", title: "慢题", answer: "答" }]),
      delayMs: 20_000,
    });
    const requestsBefore = desktop.mock.chatRequests().length;
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="参考资料"]')?.disabled === false`,
      Boolean,
      "the skill composer ready again",
    );
    await inPage(`setValue(document.querySelector('textarea[aria-label="参考资料"]'), input);`, [
      "叶绿体中的色素吸收光能。",
    ]);
    await inPage(`button("开始出题").click();`);
    await waitFor<string[]>(
      `cards()[1]?.progress ?? []`,
      (progress) => progress.length > 0,
      "the second run's first progress entry",
    );
    while (desktop.mock.chatRequests().length === requestsBefore) await sleep(50);
    await inPage(`button("停止").click();`);
    const cancelled = await waitFor<Card | undefined>(
      `cards()[1]`,
      (card) => card?.header.includes("已取消") ?? false,
      "the cancelled run",
    );
    expect(cancelled?.progress).toEqual(["共 1 段，分 1 批处理。"]);
    expect(cancelled?.lines).toEqual(["已取消，保留已得到的 0 道候选题。"]);
    expect(cancelled?.header).not.toContain("运行中");
  }, 300_000);

  it("corrects a draft in the editor, classifies the run, reports a refused save and saves on the next try", async () => {
    const titles = [
      "光合作用主要在哪种细胞器中进行？",
      "光反应阶段在哪里进行？",
      "列举影响光合作用强度的因素。",
    ];
    desktop.mock.enqueue(
      reply([
        {
          type: "single_choice",
          title: titles[0],
          options: [
            { label: "A", text: "线粒体" },
            { label: "B", text: "叶录体" },
          ],
          paragraphs: [3, 3],
        },
        { type: "short_answer", title: titles[1], answer: "类囊体薄膜上", paragraphs: [5, 5] },
        {
          type: "short_answer",
          title: titles[2],
          answer: "光照强度、二氧化碳浓度、温度和水分",
          paragraphs: [7, 7],
        },
      ]),
    );
    // Away and back: the chat view opens a new conversation with the skill chosen.
    await inPage(`location.hash = "#/dashboard";`);
    await waitFor<boolean>(
      `!document.querySelector('section[aria-label^="技能运行："]')`,
      Boolean,
      "the dashboard",
    );
    await inPage(`location.hash = "#/q/chat?skill=generate_questions";`);
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="参考资料"]')?.disabled === false && cards().length === 0`,
      Boolean,
      "the generate skill in a new conversation",
    );
    await inPage(
      `setValue(document.querySelector('textarea[aria-label="参考资料"]'), input);
       setValue(document.querySelector('input[aria-label="来源名称"]'), "reference-photosynthesis.md");`,
      [readFileSync(SAMPLE, "utf8")],
    );
    await inPage(`button("开始出题").click();`);
    await waitFor<Card[]>(
      `cards()`,
      (list) => list[0]?.header.includes("已完成") ?? false,
      "the completed run",
    );
    expect((await inPage<{ badges: string[] }>(`return review();`)).badges).toEqual([
      "共 3 题",
      "已选 3",
      "需修正 1",
    ]);

    // The first draft marks no answer and misspells an option: corrected in the editor dialog.
    await inPage(`button("编辑", entry(0)).click();`);
    await waitFor<boolean>(
      `document.querySelector('[role="dialog"]')?.textContent.includes("编辑候选题") ?? false`,
      Boolean,
      "the draft editor",
    );
    await inPage(
      `const dialog = document.querySelector('[role="dialog"]');
       setValue(dialog.querySelector('input[aria-label="选项 2 内容"]'), "叶绿体");
       dialog.querySelector('input[aria-label="选项 2 内容"]').parentElement.querySelector('input[type="checkbox"]').click();
       await new Promise((resolve) => setTimeout(resolve, 100));
       button("保存修改", dialog).click();`,
    );
    await waitFor<boolean>(
      `!document.querySelector('[role="dialog"]') && entry(0).textContent.includes("B. 叶绿体 ✓")`,
      Boolean,
      "the corrected draft",
    );

    // Classified under a category that someone deletes before the save: the bank refuses every draft.
    await waitFor<boolean>(
      `(await choiceValues(document.querySelector('[role="combobox"][aria-label="保存到类别"]'))).includes(${JSON.stringify(doomed)})`,
      Boolean,
      "the categories in the select",
    );
    await inPage(
      `await choose(document.querySelector('[role="combobox"][aria-label="保存到类别"]'), ${JSON.stringify(doomed)});
       await choose(document.querySelector('[role="combobox"][aria-label="难度"]'), "medium");`,
    );
    await bankRequest(desktop.server.url, desktop.token, "DELETE", `/api/q/categories/${doomed}`);
    await inPage(
      `button("保存所选（3）", document.querySelector('section[aria-label^="技能运行："]')).click();`,
    );
    await waitFor<string[]>(
      `banners()`,
      (texts) => texts.includes("已保存 0 题，3 题失败。失败的题目仍保留在下方，可修正后再次保存。"),
      "the failed save's report",
    );
    const failed = await inPage<{ badges: string[]; save: string; entries: string[] }>(`return review();`);
    expect(failed.badges).toEqual(["共 3 题", "已选 3", "需修正 1", "失败 3"]);
    expect(failed.save).toBe("保存所选（3）");
    expect(failed.entries).toHaveLength(3);
    for (const entry of failed.entries) {
      expect(entry).toContain("保存失败");
      expect(entry).toContain("categoryId: 分类不存在");
    }

    // The chat's pending bar offers the run's unsaved drafts too.
    const saveRow = `document.querySelector('section[aria-label="待确认提议"] ul[aria-label="待保存的候选题"] li')`;
    expect(await inPage<string[]>(`return [...${saveRow}.children].map((e) => e.textContent);`)).toEqual([
      "待保存 3 题",
      "reference-photosynthesis.md",
      "3 题失败",
      "保存所选（3）",
      "查看",
    ]);

    // Another category, and the next save, pressed in the pending bar, writes them all, the correction
    // included.
    await inPage(
      `await choose(document.querySelector('[role="combobox"][aria-label="保存到类别"]'), ${JSON.stringify(kept)});`,
    );
    await inPage(`button("保存所选（3）", ${saveRow}).click();`);
    await waitFor<string[]>(
      `banners()`,
      (texts) => texts.includes("已保存 3 题到题库。"),
      "the save's report",
    );
    const { json } = await bankRequest(desktop.server.url, desktop.token, "POST", "/api/q/questions/list", {
      page: 1,
      pageSize: 100,
      categoryId: kept,
    });
    const saved = (json as { data: { title: unknown; difficulty: string; options?: unknown[] }[] }).data;
    expect(
      saved.map((q) => [titles.findIndex((t) => JSON.stringify(q.title).includes(t)), q.difficulty]).sort(),
    ).toEqual([
      [0, "medium"],
      [1, "medium"],
      [2, "medium"],
    ]);
    expect(await inPage(`return ${saveRow};`)).toBeNull();
    const corrected = saved.find((q) => JSON.stringify(q.title).includes(titles[0] ?? ""));
    const options = (corrected?.options ?? []) as { label: string; value: unknown; isAnswer: boolean }[];
    expect(options.map((o) => [o.label, JSON.stringify(o.value), o.isAnswer])).toEqual([
      ["A", expect.stringContaining("线粒体"), false],
      ["B", expect.stringContaining("叶绿体"), true],
    ]);
  }, 300_000);
});
