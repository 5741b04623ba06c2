// A skill run in the real desktop window under Xvfb, with the bundled AI runtime as the host's child,
// its DeepSeek provider pointed at the scripted mock model, and a seeded varnel-server: the generate
// skill chosen from the slash menu, reference material imported from a file, the run card's progress
// entries and its end "已完成" with the drafts count; a second, slow run stopped with "停止" ends
// "已取消".
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { sleep } from "@varnel/test-support/processes";
import { ADMIN, type RunningServer, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer, type MockRequest } from "../../../runtime/tests/fixtures/mock-model.js";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";
import { repoRoot } from "../support/paths.js";

const entry = `${repoRoot}resources/sidecar/index.mjs`;
const SAMPLE = "/work/shared/samples/reference-photosynthesis.md";

let server: RunningServer;
let mock: MockModelServer;
let win: DesktopWindow | null = null;
let scratch: string;

const PAGE_HELPERS = `
  const button = (text, root = document) =>
    [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text) ?? null;
  const labelled = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text);
    return label ? document.getElementById(label.htmlFor) : null;
  };
  const setValue = (field, value) => {
    const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    field.focus();
    Object.getOwnPropertyDescriptor(proto, "value").set.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // Each run card as data: its header line, progress entries, the lines under them.
  const cards = () => [...document.querySelectorAll('section[aria-label^="技能运行："]')].map((card) => ({
    label: card.getAttribute("aria-label"),
    header: [...card.querySelector("button[aria-expanded]").querySelectorAll("span")].map((s) => s.textContent),
    progress: [...card.querySelectorAll("ol li")].map((li) => li.textContent),
    lines: [...card.querySelectorAll(":scope > div > p")].map((p) => p.textContent),
  }));
`;

async function inPage<T = unknown>(statements: string, args: unknown[] = []): Promise<T> {
  if (!win) throw new Error("no window");
  return (await win.executeAsync(
    `const done = arguments[arguments.length - 1];
     const input = arguments[0];
     ${PAGE_HELPERS}
     Promise.resolve().then(async () => { ${statements} }).then(done, (error) => done({ thrown: String(error) }));`,
    [args[0] ?? null],
  )) as T;
}

async function waitFor<T>(expression: string, ready: (value: T) => boolean, what: string): Promise<T> {
  const deadline = Date.now() + 90_000;
  let last: unknown = null;
  for (;;) {
    try {
      last = await inPage<T>(`return ${expression};`);
      if (ready(last as T)) return last as T;
    } catch (error) {
      last = String(error);
    }
    if (Date.now() > deadline) throw new Error(`${what}: last seen ${JSON.stringify(last)}`);
    await sleep(250);
  }
}

async function runtime<T>(method: string, params: unknown = null): Promise<T> {
  const answer = await win?.invoke("ai_request", { method, params });
  if (!answer?.ok) throw new Error(`${method}: ${JSON.stringify(answer?.error)}`);
  return answer.value as T;
}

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
  mock = new MockModelServer();
  await mock.start();
  server = await startServer();
  scratch = mkdtempSync(join(tmpdir(), "varnel-skills-"));
  const configDir = join(scratch, "pi");
  mkdirSync(configDir);
  writeFileSync(
    join(configDir, "models.json"),
    JSON.stringify({ providers: { deepseek: { baseUrl: mock.url } } }),
  );
  win = await openDesktopWindow({
    VARNEL_SIDECAR_NODE: process.execPath,
    VARNEL_SIDECAR_ENTRY: entry,
    VARNEL_PI_CONFIG_DIR: configDir,
  });
  await waitFor<boolean>(`labelled("用户名或邮箱") !== null`, Boolean, "the sign-in page");
  await inPage(
    `document.querySelector("details summary").click();
     setValue(labelled("服务器地址"), ${JSON.stringify(server.url)});
     button("保存").click();`,
  );
  await waitFor<string | null>(
    `localStorage.getItem("varnel.desktop.baseUrl")`,
    (address) => address === server.url,
    "the saved server address",
  );
  await inPage(
    `setValue(labelled("用户名或邮箱"), ${JSON.stringify(ADMIN.username)});
     setValue(labelled("密码"), ${JSON.stringify(ADMIN.password)});
     button("登录").click();`,
  );
  await waitFor<boolean>(`location.hash.startsWith("#/dashboard")`, Boolean, "the dashboard");
  await runtime("setCredential", { provider: "deepseek", apiKey: "sk-e2e-skills" });
  await runtime("setDefaultModel", { provider: "deepseek", model: "deepseek-v4-flash" });
}, 240_000);

afterAll(async () => {
  await win?.stop();
  await server?.stop();
  await mock?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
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

    mock.enqueue((request) => {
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
    mock.enqueue({ ...reply([{ type: "short_answer", title: "慢题", answer: "答" }]), delayMs: 20_000 });
    const requestsBefore = mock.chatRequests().length;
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
    while (mock.chatRequests().length === requestsBefore) await sleep(50);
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
