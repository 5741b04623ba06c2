/// <reference types="node" />
// What tests need to run child processes and wait on them: a pause, polling with a deadline, ending
// a child for good, watching process ids go, and a loopback port nobody listens on.
import type { ChildProcess } from "node:child_process";
import { createServer } from "node:net";

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Calls `done` every `everyMs` until it answers true; false when `withinMs` passed first. */
export async function pollUntil(
  done: () => boolean | Promise<boolean>,
  { withinMs = 10_000, everyMs = 50 }: { withinMs?: number; everyMs?: number } = {},
): Promise<boolean> {
  const deadline = Date.now() + withinMs;
  for (;;) {
    if (await done()) return true;
    if (Date.now() >= deadline) return false;
    await sleep(everyMs);
  }
}

/** True while a process with this id exists (also one that this user may not signal). */
export function processExists(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === "EPERM";
  }
}

/** Waits until none of these processes exists; answers the ones still there after `withinMs`. */
export async function waitUntilGone(pids: readonly number[], withinMs = 10_000): Promise<number[]> {
  await pollUntil(() => !pids.some(processExists), { withinMs });
  return pids.filter(processExists);
}

const hasExited = (child: ChildProcess) => child.exitCode !== null || child.signalCode !== null;

/** Resolves true once the child has exited, false if it still runs after `withinMs`. */
export function exitsWithin(child: ChildProcess, withinMs: number): Promise<boolean> {
  // A child that never started (spawn failed) has no pid and will not emit "exit".
  if (hasExited(child) || child.pid === undefined) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      child.off("exit", onExit);
      resolve(false);
    }, withinMs);
    const onExit = () => {
      clearTimeout(timer);
      resolve(true);
    };
    child.once("exit", onExit);
  });
}

/** Ends a child: SIGTERM, then SIGKILL when it is still running after `graceMs`; resolves once it has exited. */
export async function stopProcess(child: ChildProcess, graceMs = 5_000): Promise<void> {
  if (hasExited(child) || child.pid === undefined) return;
  child.kill("SIGTERM");
  if (await exitsWithin(child, graceMs)) return;
  child.kill("SIGKILL");
  await exitsWithin(child, 60_000);
}

/** A loopback port that was free a moment ago (the probe closes before the caller binds it). */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => resolve(port));
    });
  });
}
