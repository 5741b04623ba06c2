// Desktop-window figures for the chat view, with the bundled AI runtime as the host's child and its
// DeepSeek provider pointed at the scripted mock model:
// - a reply streamed at about 200 pieces a second for 10 s: the CPU time the window's web processes
//   spent over the stream (from /proc/<pid>/stat) and the longest gap between two animation frames;
// - opening a stored conversation of 500 transcript items: from the address change to the frame
//   after its last item is in the document.
// Figures only; nothing here asserts a duration.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import { type AiDesktop, openAiDesktop } from "../tests/support/ai-desktop.js";
import { figureLine } from "./figures.js";

const PIECES = 2000;
// With the timer's own overhead, a 4 ms pause gives close to 200 pieces a second.
const PIECE_DELAY_MS = 4;
const STREAM_RUNS = 2;
const TURNS = 250; // a user item and a reply each: 500 transcript items
const OPEN_RUNS = 5;
const OPEN_WARMUP = 1;
const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

let desktop: AiDesktop;

const inPage = <T = unknown>(statements: string) => desktop.inPage<T>(statements);
const waitFor = <T>(expression: string, ready: (value: T) => boolean, what: string) =>
  desktop.waitFor<T>(expression, ready, what);

/** The WebKit web processes below the host processes (possibly under a sandbox launcher). */
function webProcesses(): number[] {
  const rows = execFileSync("ps", ["-eo", "pid=,ppid=,comm="], { encoding: "utf8" })
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter((row) => row.length >= 3)
    .map(([pid, ppid, comm]) => ({ pid: Number(pid), ppid: Number(ppid), comm: comm ?? "" }));
  const below = new Set(desktop.win.hostProcesses());
  for (let grew = true; grew; ) {
    grew = false;
    for (const row of rows) {
      if (below.has(row.ppid) && !below.has(row.pid)) {
        below.add(row.pid);
        grew = true;
      }
    }
  }
  return rows
    .filter((row) => below.has(row.pid) && row.comm.startsWith("WebKitWebProc"))
    .map((row) => row.pid);
}

/** User plus system CPU time of the processes, in ms. */
function cpuMs(pids: number[]): number {
  let ticks = 0;
  for (const pid of pids) {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // Fields after the command name (which may hold spaces) start at the state, field 3.
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    ticks += Number(fields[11]) + Number(fields[12]); // utime, stime
  }
  return (ticks * 1000) / TICKS_PER_SECOND;
}

async function newConversation(): Promise<void> {
  await inPage(`location.hash = "#/q/chat";`);
  await waitFor<boolean>(
    `document.querySelector('textarea[aria-label="消息"]')?.disabled === false && !document.querySelector('[data-testid="chat-response"]')`,
    Boolean,
    "a new conversation",
  );
}

beforeAll(async () => {
  desktop = await openAiDesktop({
    name: "chat-bench",
    apiKey: "sk-bench",
    patienceMs: 120_000,
    pollMs: 500,
  });
}, 240_000);

afterAll(async () => {
  await desktop?.stop();
});

/** A piece of a reply that reads like prose, with a paragraph break now and then. */
const piece = (i: number) => (i % 40 === 39 ? `第${i}句。\n\n` : `第${i}句，`);

let streamedId = "";

describe("the chat view in the desktop window", () => {
  it("streams a reply at about 200 pieces a second", async () => {
    const cpu: number[] = [];
    const frames: number[] = [];
    const lines: string[] = [];
    for (let run = 0; run < STREAM_RUNS; run++) {
      await newConversation();
      const last = `末尾标记${run}`;
      desktop.mock.enqueue({
        chunks: [...Array.from({ length: PIECES - 1 }, (_, i) => ({ text: piece(i) })), { text: last }],
        delayMs: PIECE_DELAY_MS,
      });
      // Frames are watched from the page: the largest gap, and when the last piece is in the document.
      await inPage(
        `const watch = { longest: 0, longestAt: 0, frames: 0, end: 0, start: performance.now() };
         window.__streamWatch = watch;
         let previous = performance.now();
         const tick = (now) => {
           if (now - previous > watch.longest) {
             watch.longest = now - previous;
             watch.longestAt = now - watch.start;
           }
           previous = now;
           watch.frames += 1;
           const reply = document.querySelector('[data-testid="chat-response"]');
           if (reply?.textContent.includes(${JSON.stringify(last)})) { watch.end = now; return; }
           requestAnimationFrame(tick);
         };
         requestAnimationFrame(tick);
         setValue(document.querySelector('textarea[aria-label="消息"]'), "说一段长的");
         document.querySelector('button[aria-label="发送"]').click();`,
      );
      const processes = webProcesses();
      const before = cpuMs(processes);
      const watch = await waitFor<{
        longest: number;
        longestAt: number;
        frames: number;
        end: number;
        start: number;
      }>(`window.__streamWatch`, (value) => value.end > 0, "the whole streamed reply");
      const spent = cpuMs(processes) - before;
      const seconds = (watch.end - watch.start) / 1000;
      cpu.push(spent);
      frames.push(watch.longest);
      lines.push(
        `  run ${run + 1}: ${PIECES} pieces in ${seconds.toFixed(1)} s (${(PIECES / seconds).toFixed(0)}/s), ` +
          `${watch.frames} frames (longest ${watch.longest.toFixed(0)} ms, ${(watch.longestAt / 1000).toFixed(1)} s in), web CPU ${spent.toFixed(0)} ms (${((spent / 1000 / seconds) * 100).toFixed(0)}% of a core) ` +
          `over ${processes.length} web process(es)`,
      );
      streamedId = (
        await waitFor<string>(`location.hash`, (hash) => /^#\/q\/chat\/chat-/.test(hash), "the route")
      ).slice("#/q/chat/".length);
      await waitFor<boolean>(
        `!document.querySelector('button[aria-label="停止生成"]')`,
        Boolean,
        "the end of the reply",
      );
    }
    console.log(figureLine("streamed reply: web process CPU time", cpu));
    console.log(figureLine("streamed reply: longest frame", frames));
    for (const line of lines) console.log(line);
  }, 400_000);

  it("opens a stored conversation of 500 transcript items", async () => {
    // A stored conversation as the runtime writes it, its one exchange repeated with other texts.
    const stored = JSON.parse(
      readFileSync(join(desktop.configDir, "sessions", `${streamedId}.json`), "utf8"),
    ) as {
      id: string;
      title: string;
      messages: Array<Record<string, unknown>>;
    };
    const user = stored.messages.find((message) => message.role === "user");
    const reply = stored.messages.find((message) => message.role === "assistant");
    if (!user || !reply) throw new Error(`no exchange in ${JSON.stringify(stored).slice(0, 200)}`);
    const id = `chat-${Date.now().toString(36)}-bench0`;
    const messages = Array.from({ length: TURNS }, (_, turn) => [
      { ...user, content: [{ type: "text", text: `第 ${turn + 1} 个问题：光合作用的场所在哪里？` }] },
      {
        ...reply,
        content: [
          {
            type: "text",
            text: `第 ${turn + 1} 个回答：光合作用主要在**叶绿体**中进行。\n\n- 光反应：类囊体薄膜\n- 暗反应：叶绿体基质\n\n回答结束 ${turn + 1}。`,
          },
        ],
      },
    ]).flat();
    writeFileSync(
      join(desktop.configDir, "sessions", `${id}.json`),
      JSON.stringify({ ...stored, id, title: "长对话", messages }),
      { mode: 0o600 },
    );
    const samples: number[] = [];
    for (let run = 0; run < OPEN_WARMUP + OPEN_RUNS; run++) {
      await newConversation();
      const paint = await inPage<number>(
        `return await new Promise((resolve, reject) => {
           const arrived = () => {
             const turns = document.querySelectorAll('[data-testid="chat-transcript"] article');
             return turns.length === ${TURNS} && turns[${TURNS - 1}].textContent.includes("回答结束 ${TURNS}。");
           };
           const timer = setTimeout(() => { observer.disconnect(); reject(new Error("not shown in 60 s")); }, 60000);
           const observer = new MutationObserver(() => {
             if (!arrived()) return;
             observer.disconnect();
             clearTimeout(timer);
             requestAnimationFrame(() => resolve(performance.now() - started));
           });
           observer.observe(document.body, { childList: true, subtree: true, characterData: true });
           const started = performance.now();
           location.hash = ${JSON.stringify(`#/q/chat/${id}`)};
         });`,
      );
      if (run >= OPEN_WARMUP) samples.push(paint);
    }
    console.log(figureLine(`opening a stored conversation of ${TURNS * 2} items`, samples));
  }, 400_000);
});
