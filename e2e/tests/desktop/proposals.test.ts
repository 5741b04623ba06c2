// Proposal cards in the real desktop window, fed by the bundled AI runtime (the host's child) whose
// DeepSeek provider is the scripted mock model, against a real varnel-server: the model proposes two
// new categories and then a batch of two questions filed under the first of them, in one turn; a
// question waits while a new category is open, and lands in it once applied; applied cards write to the
// bank and an undo takes its write back; the states survive closing and reopening the window (same
// home, so the same local proposal store) and show in the inbox; a question filed under a missing
// category fails with its details, kept across a restart; the inbox's AI review stores and shows the
// model's advice without applying anything; an undo is refused once the bank changed after the apply.
import { sleep } from "@varnel/test-support/processes";
import { bankRequest } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type AiDesktop, openAiDesktop } from "../support/ai-desktop.js";

const KEPT = "力学基础";
const DROPPED = "暂不需要的分类";
const FIRST = "匀速直线运动的加速度是多少？";
const SECOND = "力的国际单位是什么？";
const BLOCKED = "请先应用分类提议，再应用其他提议。";

let desktop: AiDesktop;

/** Names of the new categories the model proposes (a question filed under one shows its name too). */
const ELECTRICITY = "电学基础";
const ACOUSTICS = "声学基础";
const CATEGORY_NAMES = [KEPT, DROPPED, ELECTRICITY, ACOUSTICS];

// A new category's card is found by its name, any other card by a text its body shows (a title).
const PAGE_HELPERS = `
  const card = (key) =>
    [...document.querySelectorAll('article[aria-label^="建议"]')].find((a) =>
      a.textContent.includes(key) &&
      (a.getAttribute("aria-label") === "建议新建分类") === ${JSON.stringify(CATEGORY_NAMES)}.includes(key)) ?? null;
  const stateOf = (key) => {
    const header = card(key)?.querySelector("header");
    return header ? header.lastElementChild.textContent : null;
  };
  const press = (key, text, around = false) => {
    const root = around ? card(key).parentElement : card(key);
    const found = [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
    if (!found) throw new Error("no button " + text + " at " + key);
    found.click();
  };
  const states = () => Object.fromEntries(${JSON.stringify([KEPT, DROPPED, FIRST, SECOND])}.map((k) => [k, stateOf(k)]));
  // The pending bar's summary line and, per row, its kind and its apply button (text, enabled).
  const pendingBar = () => {
    const bar = document.querySelector('section[aria-label="待确认提议"]');
    if (!bar) return null;
    const rows = [...bar.querySelectorAll(":scope > div")].map((row) => {
      const apply = row.querySelector("button");
      return [row.querySelector("span").textContent, apply.textContent, !apply.disabled];
    });
    return { summary: bar.querySelector("p.font-medium")?.textContent ?? null, rows };
  };
  const shows = (text) => [...document.querySelectorAll("div, p")].some((e) => e.textContent.trim() === text);
`;

const inPage = <T = unknown>(statements: string, input?: unknown) => desktop.inPage<T>(statements, input);
const waitFor = <T>(expression: string, ready: (value: T) => boolean, what: string) =>
  desktop.waitFor<T>(expression, ready, what);

const bankTitles = async (): Promise<string> =>
  JSON.stringify(
    (
      await bankRequest(desktop.server.url, desktop.token, "POST", "/api/q/questions/list", {
        page: 1,
        pageSize: 100,
      })
    ).json,
  );

const categoryNames = async (): Promise<string[]> =>
  (
    (await bankRequest(desktop.server.url, desktop.token, "GET", "/api/q/categories")).json as {
      name: string;
    }[]
  ).map((category) => category.name);

/** The bank's category of the question with this title. */
const categoryOf = async (title: string): Promise<string | null | undefined> => {
  const { json } = await bankRequest(desktop.server.url, desktop.token, "POST", "/api/q/questions/list", {
    page: 1,
    pageSize: 100,
  });
  const questions = (json as { data: { categoryId?: string | null; title: unknown }[] }).data;
  return questions.find((question) => JSON.stringify(question.title).includes(title))?.categoryId;
};

const categoryId = async (name: string): Promise<string | undefined> =>
  (
    (await bankRequest(desktop.server.url, desktop.token, "GET", "/api/q/categories")).json as {
      id: string;
      name: string;
    }[]
  ).find((category) => category.name === name)?.id;

const settled = (want: Record<string, string | null>) => (seen: Record<string, string | null>) =>
  Object.entries(want).every(([key, state]) => seen[key] === state);

beforeAll(async () => {
  desktop = await openAiDesktop({
    name: "proposals",
    pageHelpers: PAGE_HELPERS,
    apiKey: "sk-e2e-proposals",
    keepHome: true,
  });
}, 240_000);

afterAll(async () => {
  await desktop?.stop();
});

describe("proposal cards in the desktop window", () => {
  it("holds questions back for an open new category, applies, undoes, dismisses and keeps the states", async () => {
    const category = (name: string) => ({
      toolCall: { name: "propose_category", args: { action: "create", name } },
    });
    const question = (title: string, answer: string) => ({ type: "short_answer", title, answer });
    desktop.mock.enqueue(
      { chunks: [category(KEPT), category(DROPPED)] },
      // The questions go into the new category, named by its proposal's id as the runtime answered it.
      (request) => {
        const answered = JSON.stringify(request.body.messages);
        const kept = new RegExp(`已生成分类提议「${KEPT}」（(prop-[0-9a-z-]+)）`).exec(answered)?.[1];
        if (!kept) return { status: 400, body: JSON.stringify({ error: { message: "no category id" } }) };
        const questions = [question(FIRST, "零"), question(SECOND, "牛顿")];
        return {
          chunks: [
            {
              toolCall: {
                name: "propose_questions",
                args: { questions, difficulty: "easy", categoryId: kept },
              },
            },
          ],
        };
      },
      { chunks: [{ text: "已生成 4 条提议，请确认。" }] },
    );
    await desktop.openNewChat();
    await desktop.sendMessage("建一个力学分类，再出两道题");
    const route = await waitFor<string>(
      `location.hash`,
      (hash) => /^#\/q\/chat\/chat-/.test(hash),
      "the conversation's own route",
    );
    const pending = { [KEPT]: "待确认", [DROPPED]: "待确认", [FIRST]: "待确认", [SECOND]: "待确认" };
    await waitFor(`states()`, settled(pending), "four pending cards");

    expect(await inPage(`return pendingBar();`)).toEqual({
      summary: "待你确认 4 项 · 2 类",
      rows: [
        ["分类", "应用全部（2）", true],
        ["题目", "先应用分类", false],
      ],
    });
    // A question waits while any new category of the turn is still open.
    await inPage(`press(${JSON.stringify(FIRST)}, "应用");`);
    await waitFor<boolean>(`shows(${JSON.stringify(BLOCKED)})`, Boolean, "the order rule's banner");
    expect(await inPage(`return states();`)).toEqual(pending);
    expect(await bankTitles()).not.toContain(FIRST);

    await inPage(`press(${JSON.stringify(KEPT)}, "应用");`);
    await waitFor(`states()`, settled({ [KEPT]: "已应用" }), "the applied category");
    expect(await categoryNames()).toContain(KEPT);
    await inPage(`press(${JSON.stringify(SECOND)}, "应用");`);
    // The second new category still holds it back: the press changes nothing (and its apply button stays).
    expect((await inPage<Record<string, string>>(`return states();`))[SECOND]).toBe("待确认");

    await inPage(`press(${JSON.stringify(DROPPED)}, "忽略");`);
    await waitFor(`states()`, settled({ [DROPPED]: "已忽略" }), "the dismissed category");
    expect(await inPage(`return pendingBar();`)).toEqual({
      summary: "待你确认 2 项 · 1 类",
      rows: [["题目", "应用全部（2）", true]],
    });
    await inPage(`press(${JSON.stringify(FIRST)}, "应用");`);
    await waitFor(`states()`, settled({ [FIRST]: "已保存" }), "the first saved question");
    await inPage(`press(${JSON.stringify(SECOND)}, "应用");`);
    await waitFor(`states()`, settled({ [SECOND]: "已保存" }), "the second saved question");
    expect(await bankTitles()).toContain(FIRST);
    expect(await bankTitles()).toContain(SECOND);
    expect(await categoryNames()).not.toContain(DROPPED);
    const kept = await categoryId(KEPT);
    expect([await categoryOf(FIRST), await categoryOf(SECOND)]).toEqual([kept, kept]);

    await inPage(`press(${JSON.stringify(SECOND)}, "撤销这次写入", true);`);
    await waitFor(`states()`, settled({ [SECOND]: "待确认" }), "the undone question");
    expect(await bankTitles()).not.toContain(SECOND);
    expect(await bankTitles()).toContain(FIRST);

    const final = { [KEPT]: "已应用", [DROPPED]: "已忽略", [FIRST]: "已保存", [SECOND]: "待确认" };
    expect(await inPage(`return states();`)).toEqual(final);

    await desktop.reopen();
    await inPage(`location.hash = ${JSON.stringify(route)};`);
    await waitFor(`states()`, settled(final), "the same states after a restart");

    // The inbox lists the open one first, everything with the same states under "全部", and applies
    // without the chat's order rule.
    await inPage(`location.hash = "#/q/proposals";`);
    const onlyOpen = { [KEPT]: null, [DROPPED]: null, [FIRST]: null, [SECOND]: "待确认" };
    await waitFor(`states()`, settled(onlyOpen), "the open proposal in the inbox");
    await inPage(
      `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "全部").click();`,
    );
    await waitFor(`states()`, settled(final), "every proposal in the inbox");
    await inPage(`press(${JSON.stringify(SECOND)}, "应用");`);
    await waitFor(`states()`, settled({ [SECOND]: "已保存" }), "the question saved from the inbox");
    expect(await bankTitles()).toContain(SECOND);
    expect(await categoryOf(SECOND)).toBe(kept);
    await inPage(`press(${JSON.stringify(SECOND)}, "撤销这次写入", true);`);
    await waitFor(`states()`, settled({ [SECOND]: "待确认" }), "the question undone from the inbox");
    expect(await bankTitles()).not.toContain(SECOND);
    expect(await bankTitles()).toContain(FIRST);
  }, 400_000);

  it("marks a question whose category is missing as failed, with details, and keeps that after a restart", async () => {
    const title = "失败的题：摩擦力的方向？";
    desktop.mock.enqueue(
      {
        chunks: [
          {
            toolCall: {
              name: "propose_questions",
              args: {
                questions: [{ type: "short_answer", title, answer: "与相对运动方向相反" }],
                categoryId: "no-such-category",
              },
            },
          },
        ],
      },
      { chunks: [{ text: "已提议。" }] },
    );
    await desktop.openNewChat();
    await desktop.sendMessage("再出一道题");
    const route = await waitFor<string>(
      `location.hash`,
      (hash) => /^#\/q\/chat\/chat-/.test(hash),
      "the conversation's own route",
    );
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(title)})`,
      (state) => state === "待确认",
      "the card",
    );
    await inPage(`press(${JSON.stringify(title)}, "应用");`);
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(title)})`,
      (state) => state === "保存失败",
      "the failure",
    );
    // The failure's details and the retry button, as the card shows them.
    const failure = () =>
      inPage<{ summary: string; retry: boolean }>(
        `const c = card(${JSON.stringify(title)});
         return { summary: c.querySelector("details summary")?.textContent ?? "",
                  retry: [...c.querySelectorAll("button")].some((b) => b.textContent.trim() === "重试") };`,
      );
    const shown = { summary: "应用失败，查看错误详情", retry: true };
    expect(await failure()).toEqual(shown);
    expect(await inPage(`return shows("应用提议失败：categoryId: 分类不存在");`)).toBe(true);
    // The report: the failure's name and message, then where it came from.
    const report = await inPage<string>(
      `return card(${JSON.stringify(title)}).querySelector("pre").textContent;`,
    );
    expect(report).toMatch(/^QApiError: categoryId: 分类不存在\n\S/);
    expect(await bankTitles()).not.toContain(title);

    await desktop.reopen();
    await inPage(`location.hash = ${JSON.stringify(route)};`);
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(title)})`,
      (state) => state === "保存失败",
      "the failure after a restart",
    );
    expect(await failure()).toEqual(shown);
  }, 400_000);

  it("applies a batch of questions at once only after the new category, from the batch card", async () => {
    const kept = ELECTRICITY;
    const titles = ["电流的单位是什么？", "电压的单位是什么？"];
    desktop.mock.enqueue(
      {
        chunks: [
          { toolCall: { name: "propose_category", args: { action: "create", name: kept } } },
          {
            toolCall: {
              name: "propose_questions",
              args: { questions: titles.map((t) => ({ type: "short_answer", title: t, answer: "见教材" })) },
            },
          },
        ],
      },
      { chunks: [{ text: "已提议。" }] },
    );
    await desktop.openNewChat();
    await desktop.sendMessage("出两道电学题");
    await waitFor<boolean>(
      `stateOf(${JSON.stringify(kept)}) === "待确认" && ${JSON.stringify(titles)}.every((t) => stateOf(t) === "待确认")`,
      Boolean,
      "the pending cards",
    );
    const applyAll = `[...document.querySelector('article[aria-label="题目批次"]').querySelectorAll("button")]
      .find((b) => b.textContent.trim() === "全部应用").click();`;
    expect(await inPage(`return shows(${JSON.stringify(BLOCKED)});`)).toBe(false);
    await inPage(applyAll);
    await waitFor<boolean>(`shows(${JSON.stringify(BLOCKED)})`, Boolean, "the order rule's banner");
    expect(await bankTitles()).not.toContain(titles[0]);

    await inPage(`press(${JSON.stringify(kept)}, "应用");`);
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(kept)})`,
      (state) => state === "已应用",
      "the category",
    );
    await waitFor<boolean>(`shows("已创建分类「${kept}」。")`, Boolean, "the category's banner");
    await inPage(applyAll);
    await waitFor<boolean>(`shows("已应用 2 道题。")`, Boolean, "the batch's banner");
    expect(await inPage(`return ${JSON.stringify(titles)}.map(stateOf);`)).toEqual(["已保存", "已保存"]);
    const bank = await bankTitles();
    for (const title of titles) expect(bank).toContain(title);
  }, 400_000);

  it("asks the model to review three pending proposals in the inbox, keeps and shows the advice, and applies nothing", async () => {
    const at = Date.now();
    const stored = (id: string, kind: string, payload: object, offset: number) => ({
      id,
      kind,
      payload: { id, ...payload },
      state: "pending",
      at: at + offset,
      conversationTitle: "审阅提议的会话",
    });
    const records = [
      stored("rv-cat", "category", { action: "create", after: { name: ACOUSTICS } }, 0),
      stored(
        "rv-new",
        "question",
        { question: { type: "short_answer", title: "声音在空气中的速度约是多少？", answer: "340 m/s" } },
        1,
      ),
      stored(
        "rv-upd",
        "question-update",
        {
          questionId: "q-review",
          title: "回声是怎样形成的？",
          before: { categoryId: null, difficulty: null },
          after: { categoryId: null, difficulty: null },
          content: {
            changed: ["answer"],
            before: { title: "回声是怎样形成的？", answer: "反射", analysis: "", options: [] },
            after: {
              title: "回声是怎样形成的？",
              answer: "声波遇到障碍物反射回来",
              analysis: "",
              options: [],
            },
          },
        },
        2,
      ),
    ];
    await inPage(
      `const store = JSON.parse(localStorage.getItem("varnel.desktop.proposals") ?? '{"version":1,"byConversation":{}}');
       store.byConversation["chat-review-e2e"] = input;
       localStorage.setItem("varnel.desktop.proposals", JSON.stringify(store));`,
      records,
    );
    let asked = "";
    desktop.mock.enqueue((request) => {
      asked = JSON.stringify(request.body.messages);
      const reviews = [
        { id: "rv-cat", verdict: "approve", reasons: ["题库里还没有声学分类", "名称清楚"] },
        { id: "rv-new", verdict: "ignore", reasons: ["答案缺少单位说明"] },
        { id: "rv-upd", verdict: "uncertain", reasons: ["答案改动需要老师确认"], riskFlags: ["答案变更"] },
      ];
      return { chunks: [{ text: JSON.stringify({ reviews }) }] };
    });
    await inPage(`location.hash = "#/q/proposals";`);
    await waitFor<boolean>(`button("AI 审阅")?.disabled === false`, Boolean, "the review button");
    await inPage(`button("AI 审阅").click();`);
    const bar = await waitFor<string | null>(
      `[...document.querySelectorAll("p")].find((p) => p.textContent.startsWith("AI 建议"))?.textContent ?? null`,
      (text) => text !== null,
      "the advice bar",
    );
    expect(bar).toMatch(
      /^AI 建议（仅参考，不会自动应用） 同意 1 忽略 1 需人工 1 · deepseek\/deepseek-v4-flash$/,
    );
    // The runtime sent the model each proposal's summary, and the changed question's text as detail.
    expect(asked).toContain(`分类：新建「${ACOUSTICS}」`);
    expect(asked).toContain("新增题目：声音在空气中的速度约是多少？");
    expect(asked).toContain("修改题目：回声是怎样形成的？");
    expect(asked).toContain("声波遇到障碍物反射回来");
    const lines = await inPage<Record<string, string>>(
      `return Object.fromEntries(["rv-cat", "rv-new", "rv-upd"].map((id) => {
         const item = document.getElementById("proposal-" + id);
         return [id, [...item.querySelectorAll(":scope > p")].map((p) => p.textContent).join(" | ")];
       }));`,
    );
    expect(lines["rv-cat"]).toMatch(/建议同意.*\| AI：题库里还没有声学分类；名称清楚$/);
    expect(lines["rv-new"]).toMatch(/建议忽略.*\| AI：答案缺少单位说明$/);
    expect(lines["rv-upd"]).toMatch(/需人工看.*\| AI：答案改动需要老师确认$/);
    // Kept with the proposals, which stay pending: advice never applies anything.
    const kept = await inPage<{ id: string; state: string; aiReview: unknown }[]>(
      `return JSON.parse(localStorage.getItem("varnel.desktop.proposals")).byConversation["chat-review-e2e"];`,
    );
    expect(Object.fromEntries(kept.map((r) => [r.id, [r.state, r.aiReview]]))).toEqual({
      "rv-cat": ["pending", { verdict: "approve", reasons: ["题库里还没有声学分类", "名称清楚"] }],
      "rv-new": ["pending", { verdict: "ignore", reasons: ["答案缺少单位说明"] }],
      "rv-upd": [
        "pending",
        { verdict: "uncertain", reasons: ["答案改动需要老师确认"], riskFlags: ["答案变更"] },
      ],
    });
    expect(
      await inPage(`return [${JSON.stringify(ACOUSTICS)}, "声音在空气中", "回声是怎样形成的"].map(stateOf);`),
    ).toEqual(["待确认", "待确认", "待确认"]);
    expect(await categoryNames()).not.toContain(ACOUSTICS);
    expect(await bankTitles()).not.toContain("声音在空气中的速度");
  }, 400_000);

  it("refuses to undo a question change once the question was edited through the bank after the apply", async () => {
    const title = "光在真空中的速度是多少？";
    const doc = (text: string) => ({
      type: "doc",
      content: [{ type: "paragraph", content: [{ type: "text", text }] }],
    });
    const write = {
      type: "short_answer",
      title: doc(title),
      answer: doc("3×10^8"),
      analysis: null,
      options: [],
    };
    const created = await bankRequest(desktop.server.url, desktop.token, "POST", "/api/q/questions", write);
    const id = (created.json as { id: string }).id;
    desktop.mock.enqueue(
      {
        chunks: [
          {
            toolCall: {
              name: "propose_question_update",
              args: { questionId: id, answer: "约 3×10^8 m/s", reason: "补上单位" },
            },
          },
        ],
      },
      { chunks: [{ text: "已提议修改。" }] },
    );
    await desktop.openNewChat();
    await desktop.sendMessage("给光速那道题的答案补上单位");
    // The undo lives in the open chat view: wait for the conversation's move to its own route first.
    await waitFor<string>(
      `location.hash`,
      (hash) => /^#\/q\/chat\/chat-/.test(hash),
      "the conversation's own route",
    );
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(title)})`,
      (state) => state === "待确认",
      "the card",
    );
    await inPage(`press(${JSON.stringify(title)}, "应用");`);
    await waitFor<string | null>(
      `stateOf(${JSON.stringify(title)})`,
      (state) => state === "已更新",
      "the change",
    );
    const answerOf = async () =>
      JSON.stringify(
        (await bankRequest(desktop.server.url, desktop.token, "GET", `/api/q/questions/${id}`)).json,
      );
    expect(await answerOf()).toContain("约 3×10^8 m/s");

    // Someone edits the question through the bank; repeated until its stamp moved on from the apply's.
    const stampOf = async () =>
      (
        (await bankRequest(desktop.server.url, desktop.token, "GET", `/api/q/questions/${id}`)).json as {
          updatedAt: string;
        }
      ).updatedAt;
    const applied = await stampOf();
    for (let i = 0; i < 10 && (await stampOf()) === applied; i++) {
      await sleep(300);
      await bankRequest(desktop.server.url, desktop.token, "POST", `/api/q/questions/${id}`, {
        ...write,
        answer: doc("老师改过的答案"),
        difficulty: "hard",
      });
    }
    await inPage(`press(${JSON.stringify(title)}, "撤销这次写入", true);`);
    await waitFor<boolean>(
      `shows("撤销失败：这条内容在应用之后又被修改过，撤销会覆盖那次修改，已停止撤销。")`,
      Boolean,
      "the refused undo",
    );
    expect(await inPage(`return stateOf(${JSON.stringify(title)});`)).toBe("已更新");
    expect(await answerOf()).toContain("老师改过的答案");
  }, 400_000);
});
