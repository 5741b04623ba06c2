// A skill run in the real desktop window under Xvfb, with the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and a seeded varnel-server: the generate
// skill chosen from the slash menu, reference material imported from a file, the run card's progress
// entries and its end "已完成" with the drafts count; a second, slow run stopped with "停止" ends
// "已取消".
import { readFileSync } from "node:fs";
import { sleep } from "@varnel/test-support/processes";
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

beforeAll(async () => {
  desktop = await openAiDesktop({ name: "skills", pageHelpers: PAGE_HELPERS, apiKey: "sk-e2e-skills" });
}, 240_000);

afterAll(async () => {
  await desktop?.stop();
});

describe("a skill run in the desktop window", () => {
  it("writes drafts from an imported file, then stops a slow second run", async () => {
    await inPage(`location.hash = "#/q/chat";`);
    await waitFor<boolean>(
      `document.querySelector('textarea[aria-label="消息"]')?.disabled === false`,
      Boolean,
      "a composer that can send",
    );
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
});
