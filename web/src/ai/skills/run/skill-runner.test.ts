import { describe, expect, it } from "vitest";
import type { SkillEvent, SkillRunInput } from "@/lib/ai";
import { ChatSession } from "../../transcript/chat-session";
import type { SkillRunItem } from "../../transcript/transcript";
import { SkillRunner } from "./skill-runner";

const input: SkillRunInput = { documentName: "讲义", text: "一\n二", options: { questionsPerChunk: 5 } };

function setup(runSkill: () => Promise<void> = async () => undefined) {
  const chat = new ChatSession({ chatId: "chat-1", money: String });
  chat.setBanner("旧提示");
  const calls: { started: unknown[]; cancelled: string[]; ended: (SkillRunItem | undefined)[] } = {
    started: [],
    cancelled: [],
    ended: [],
  };
  const runner = new SkillRunner(chat, {
    now: () => 36_000,
    runSkill: async (params) => {
      calls.started.push(params);
      await runSkill();
    },
    skillCancel: async (runId) => void calls.cancelled.push(runId),
    describeFailure: (error) => (error as Error).message,
    onRunEnded: (run) => void calls.ended.push(run),
  });
  chat.setHandlers({ onSkillEvent: (event) => runner.handle(event as SkillEvent) });
  const runs = () => chat.snapshot().items.filter((item): item is SkillRunItem => item.kind === "skill");
  return { chat, runner, calls, runs };
}

describe("skill runner", () => {
  it("starts a run: banner cleared, card added, request sent, run in progress until its end", async () => {
    const { chat, runner, calls, runs } = setup();
    await runner.start({ capabilityId: "generate", input });
    expect(chat.snapshot().banner).toBeNull();
    expect(calls.started).toEqual([{ runId: "run-rs0", capabilityId: "generate", input }]);
    expect(runs()).toMatchObject([
      { runId: "run-rs0", documentName: "讲义", preview: "一\n二", state: "running" },
    ]);
    runner.cancel();
    expect(calls.cancelled).toEqual(["run-rs0"]);
    chat.handleEvent({ type: "skill/completed", runId: "run-rs0", summary: "完成" });
    expect(runner.inProgress()).toBeNull();
    expect(calls.ended).toMatchObject([{ state: "done", summary: "完成" }]);
    runner.cancel();
    expect(calls.cancelled).toHaveLength(1);
  });

  it("shows a failed start on the card and forgets the run", async () => {
    const { runner, runs } = setup(() => Promise.reject(new Error("运行时未启动")));
    await runner.start({ capabilityId: "generate", input });
    expect(runner.inProgress()).toBeNull();
    expect(runs()).toMatchObject([{ state: "error", error: "运行时未启动" }]);
  });

  it("adds a model-started run without making it the run in progress, and ends unknown runs quietly", () => {
    const { chat, runner, calls, runs } = setup();
    chat.handleEvent({ type: "skill/started", runId: "run-m", capabilityId: "format_questions" });
    expect(runner.inProgress()).toBeNull();
    expect(runs()).toMatchObject([{ runId: "run-m", invokedByModel: true }]);
    chat.handleEvent({ type: "skill/failed", runId: "run-x", error: { message: "x" } });
    expect(runs()).toHaveLength(1);
    expect(calls.ended).toEqual([undefined]);
  });
});
