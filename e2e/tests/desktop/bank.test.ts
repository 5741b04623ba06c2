// The bank in the real desktop window under Xvfb, against a real varnel-server: from the question
// list to a new question's editor, a question pasted in fast mode and saved, then found in the list;
// a changed editor holds the sidebar's navigation until its unsaved-changes question is answered.
import { sleep } from "@varnel/test-support/processes";
import {
  ADMIN,
  bankRequest,
  type RunningServer,
  signIn,
  startServer,
} from "@varnel/test-support/varnel-server";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";

let server: RunningServer;
let win: DesktopWindow | null = null;

// Finding fields by their label and buttons by their text, and typing the way React listens for it.
const PAGE_HELPERS = `
  const byLabel = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text);
    return label ? document.getElementById(label.htmlFor) : null;
  };
  const button = (text) =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text) ?? null;
  const type = (field, value) => {
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
`;

/** Runs `expression` in the page (with the helpers) until `ready` accepts its value. */
async function waitInPage<T>(
  target: DesktopWindow,
  expression: string,
  ready: (value: T) => boolean,
  what: string,
  patienceMs = 45_000,
): Promise<T> {
  const deadline = Date.now() + patienceMs;
  let last: unknown = null;
  for (;;) {
    try {
      last = await target.executeAsync(
        `const done = arguments[arguments.length - 1];
         ${PAGE_HELPERS}
         done(${expression});`,
      );
      if (ready(last as T)) return last as T;
    } catch (error) {
      last = String(error); // the page may be between documents
    }
    if (Date.now() > deadline) throw new Error(`${what}: last seen ${JSON.stringify(last)}`);
    await sleep(200);
  }
}

async function inPage(target: DesktopWindow, statements: string): Promise<void> {
  await target.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${PAGE_HELPERS}
     ${statements}
     done(null);`,
  );
}

const QUESTION = [
  "已知集合 A = {1, 2, 3}，B = {2, 3, 4}，则 A ∩ B =（ ）",
  "A. {1}",
  "B. {2, 3}",
  "答案：B",
  "解析：交集是两个集合共有的元素。",
].join("\n");

beforeAll(async () => {
  server = await startServer();
});

afterAll(async () => {
  await server?.stop();
});

afterEach(async () => {
  await win?.stop();
  win = null;
});

describe("the bank in the desktop window", () => {
  it("goes from the list to the editor, saves a pasted question and lists it", async () => {
    win = await openDesktopWindow();
    await waitInPage<boolean>(win, `byLabel("用户名或邮箱") !== null`, Boolean, "the sign-in page");
    await inPage(
      win,
      `document.querySelector("details summary").click();
       type(byLabel("服务器地址"), ${JSON.stringify(server.url)});
       button("保存").click();`,
    );
    await waitInPage<string | null>(
      win,
      `localStorage.getItem("varnel.desktop.baseUrl")`,
      (address) => address === server.url,
      "the saved server address",
    );
    await inPage(
      win,
      `type(byLabel("用户名或邮箱"), ${JSON.stringify(ADMIN.username)});
       type(byLabel("密码"), ${JSON.stringify(ADMIN.password)});
       button("登录").click();`,
    );
    await waitInPage<string>(win, "location.hash", (hash) => hash.startsWith("#/dashboard"), "the dashboard");

    await inPage(win, `location.hash = "#/q/questions";`);
    // The list has settled once it says the bank is empty; a click before that may be overtaken by
    // the list's own address update.
    await waitInPage<boolean>(
      win,
      `document.querySelector('a[href$="/q/questions/new"]') !== null
         && document.body.textContent.includes("未找到任何匹配的题目。")`,
      Boolean,
      "the empty question list",
    );
    await win.click('a[href$="/q/questions/new"]');
    await waitInPage<string>(
      win,
      `document.querySelector("#fast-editor") !== null && button("保存题目") !== null ? "ready" : location.hash`,
      (state) => state === "ready",
      "the editor in fast mode",
      // Its first showing loads the editor's chunks, slow on a busy machine.
      90_000,
    );

    // Pasted as a clipboard would hand it over: one paragraph per line.
    await inPage(
      win,
      `const editor = document.querySelector("#fast-editor");
       editor.focus();
       const transfer = new DataTransfer();
       transfer.setData("text/plain", ${JSON.stringify(QUESTION)});
       editor.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
    );
    await waitInPage<number>(
      win,
      `document.querySelectorAll("#fast-editor p").length`,
      (count) => count === 5,
      "the pasted paragraphs",
    );
    await inPage(win, `button("保存题目").click();`);
    const hash = await waitInPage<string>(
      win,
      "location.hash",
      (value) => /^#\/q\/questions\/(?!new$)[^/?]+$/.test(value),
      "the saved question's address",
    );
    const id = hash.split("/").at(-1) ?? "";

    const token = await signIn(server.url);
    const saved = (await bankRequest(server.url, token, "GET", `/api/q/questions/${id}`)).json as {
      type: string;
      options: { label: string; isAnswer?: boolean }[];
    };
    expect(saved.type).toBe("single_choice");
    expect(saved.options.map((o) => [o.label, o.isAnswer === true])).toEqual([
      ["A", false],
      ["B", true],
    ]);

    await inPage(win, `location.hash = "#/q/questions";`);
    await waitInPage<boolean>(
      win,
      `[...document.querySelectorAll("tbody td")].some((cell) => cell.textContent.includes("已知集合 A = {1, 2, 3}"))`,
      Boolean,
      "the saved question in the list",
    );

    // A changed editor holds the sidebar's navigation until the question is answered: 取消 stays.
    await inPage(win, `location.hash = "#/q/questions/new";`);
    await waitInPage<boolean>(
      win,
      `document.querySelector("#fast-editor") !== null`,
      Boolean,
      "a new editor",
    );
    await inPage(
      win,
      `const editor = document.querySelector("#fast-editor");
       editor.focus();
       const transfer = new DataTransfer();
       transfer.setData("text/plain", "未保存的草稿");
       editor.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
    );
    await waitInPage<boolean>(
      win,
      `document.querySelector("#fast-editor").textContent.includes("未保存的草稿")`,
      Boolean,
      "the draft",
    );
    const ask = `document.querySelector('[role="alertdialog"]')`;
    const answer = (text: string) =>
      `[...${ask}.querySelectorAll("button")].find((b) => b.textContent.trim() === "${text}").click();`;
    await win.click('nav a[href$="/q/papers"]');
    await waitInPage<string | null>(
      win,
      `${ask}?.textContent ?? null`,
      (text) => text?.includes("当前题目尚未保存，离开后修改将丢失。确定离开吗？") === true,
      "the unsaved-changes question",
    );
    const read = (expression: string) => win?.executeAsync(`arguments[arguments.length - 1](${expression});`);
    expect(await read("location.hash")).toBe("#/q/questions/new");
    await inPage(win, answer("取消"));
    await waitInPage<boolean>(win, `${ask} === null`, Boolean, "the question closed");
    expect(await read("location.hash")).toBe("#/q/questions/new");
    expect(await read(`document.querySelector("#fast-editor").textContent.includes("未保存的草稿")`)).toBe(
      true,
    );

    await win.click('nav a[href$="/q/papers"]');
    await waitInPage<boolean>(win, `${ask} !== null`, Boolean, "the question asked again");
    await inPage(win, answer("确定"));
    await waitInPage<string>(win, "location.hash", (value) => value.startsWith("#/q/papers"), "the papers");
  }, 240_000);
});
