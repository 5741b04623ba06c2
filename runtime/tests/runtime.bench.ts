// Figures for the runtime: spawn to the first answer (against a bare `node -e`), idle memory,
// and streamed events per second. Prints a small table; asserts nothing.
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { MockModelServer } from "./fixtures/mock-model";
import { makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const RUNS = 7;

const median = (values: number[]): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
};

function rssMiB(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? Number.NaN);
  return kib / 1024;
}

async function bareNodeMs(): Promise<number> {
  const started = performance.now();
  const child = spawn(process.execPath, [
    "-e",
    "process.stdin.once('data',()=>{process.stdout.write('{}\\n');process.exit(0)})",
  ]);
  const answered = new Promise<void>((resolve) => child.stdout.once("data", () => resolve()));
  child.stdin.write('{"id":"req-0","method":"status"}\n');
  await answered;
  return performance.now() - started;
}

async function firstAnswerMs(method: string, configDir: string): Promise<number> {
  const started = performance.now();
  const runtime = new RuntimeProcess(configDir);
  await runtime.call(method);
  const elapsed = performance.now() - started;
  await runtime.stop();
  return elapsed;
}

async function main(): Promise<void> {
  const mock = new MockModelServer();
  await mock.start();
  const bare: number[] = [];
  const status: number[] = [];
  const laterStatus: number[] = [];
  const projects: number[] = [];
  const keyedStatus: number[] = [];
  // A user's configuration that an earlier run has already answered `status` for.
  const usedConfig = makeConfigDir(mock.url);
  await firstAnswerMs("status", usedConfig);
  for (let run = 0; run < RUNS; run += 1) {
    bare.push(await bareNodeMs());
    status.push(await firstAnswerMs("status", makeConfigDir(mock.url)));
    laterStatus.push(await firstAnswerMs("status", usedConfig));
    projects.push(await firstAnswerMs("listProjects", makeConfigDir(mock.url)));
    const keyed = makeConfigDir(mock.url);
    writeFileSync(
      join(keyed, "auth.json"),
      JSON.stringify({ deepseek: { type: "api_key", key: "sk-bench" } }),
    );
    keyedStatus.push(await firstAnswerMs("status", keyed));
  }

  const runtime = new RuntimeProcess(makeConfigDir(mock.url));
  await runtime.call("listProjects");
  await new Promise((resolve) => setTimeout(resolve, 500));
  const idleBeforeEngine = rssMiB(runtime.child.pid ?? 0);
  await runtime.call("setCredential", { provider: "deepseek", apiKey: "sk-bench" });
  await runtime.call("status");
  await new Promise((resolve) => setTimeout(resolve, 500));
  const idleWithEngine = rssMiB(runtime.child.pid ?? 0);

  const pieces = 20_000;
  mock.enqueue({ chunks: Array.from({ length: pieces }, (_, index) => ({ text: `片${index % 10}` })) });
  const before = runtime.events.length;
  await runtime.call("chat", { chatId: "chat-bench", message: "快速输出" });
  const first = await runtime.waitForEvent(
    (event) => event.chatId === "chat-bench" && event.type === "chat/delta",
    60_000,
  );
  const firstAt = performance.now();
  await runtime.waitForEvent(
    (event) => event.chatId === "chat-bench" && event.type === "chat/completed",
    120_000,
  );
  const seconds = (performance.now() - firstAt) / 1000;
  const deltas = runtime.events.slice(before).filter((event) => event.type === "chat/delta").length;
  void first;
  const afterStream = rssMiB(runtime.child.pid ?? 0);
  await runtime.stop();
  await mock.stop();

  const rows: Array<[string, string]> = [
    [`bare node -e, spawn to first line (median of ${RUNS})`, `${median(bare).toFixed(0)} ms`],
    [`runtime, spawn to listProjects answer (no engine load)`, `${median(projects).toFixed(0)} ms`],
    [
      `runtime, spawn to status answer, first start ever (no key stored yet)`,
      `${median(status).toFixed(0)} ms (${(median(status) / median(bare)).toFixed(2)}× bare node)`,
    ],
    [
      `runtime, spawn to status answer, first start with a stored key (loads Pi)`,
      `${median(keyedStatus).toFixed(0)} ms`,
    ],
    [
      `runtime, spawn to status answer, later start (unchanged configuration)`,
      `${median(laterStatus).toFixed(0)} ms (${(median(laterStatus) / median(bare)).toFixed(2)}× bare node)`,
    ],
    ["idle RSS before the engine is loaded", `${idleBeforeEngine.toFixed(1)} MiB`],
    ["idle RSS with the engine loaded", `${idleWithEngine.toFixed(1)} MiB`],
    [`RSS after streaming ${pieces} pieces`, `${afterStream.toFixed(1)} MiB`],
    [
      "streamed chat/delta events per second",
      `${Math.round(deltas / seconds)} /s (${deltas} in ${seconds.toFixed(2)} s)`,
    ],
  ];
  const width = Math.max(...rows.map(([name]) => name.length));
  for (const [name, value] of rows) process.stdout.write(`${name.padEnd(width)}  ${value}\n`);
}

await main();
