import { afterEach, describe, expect, it, vi } from "vitest";
import { hasDesktopHost } from "../host-bridge";
import { AiRuntimeError, aiErrorMessage, toAiRuntimeError } from "./errors";
import { subscribeRuntimeEvents } from "./events";
import * as runtime from "./runtime";

type Listener = { event: string; callback: (payload: unknown) => void };

/** A stand-in for the bridge the desktop host injects: records calls, delivers events like the host. */
function installBridge(answer: (command: string, args: unknown) => Promise<unknown> = async () => ({})) {
  const invoked: { command: string; args: unknown }[] = [];
  const listeners = new Map<number, Listener>();
  let nextId = 1;
  const bridge = {
    invoke: vi.fn(async (command: string, args?: unknown) => {
      invoked.push({ command, args });
      return answer(command, args);
    }),
    listen: vi.fn(async (event: string, callback: (payload: unknown) => void) => {
      const id = nextId++;
      listeners.set(id, { event, callback });
      return id;
    }),
    unlisten: vi.fn(async (_event: string, id: number) => {
      listeners.delete(id);
      return null;
    }),
    emit(event: string, payload: unknown) {
      for (const listener of [...listeners.values()])
        if (listener.event === event) listener.callback(payload);
    },
  };
  Object.assign(window, { __VARNEL_HOST__: true, __VARNEL_BRIDGE__: bridge });
  return { bridge, invoked, listeners };
}

afterEach(() => {
  Reflect.deleteProperty(window, "__VARNEL_HOST__");
  Reflect.deleteProperty(window, "__VARNEL_BRIDGE__");
});

describe("runtime calls", () => {
  it("sends params null for a method without parameters", async () => {
    const { invoked } = installBridge(async () => ({ configured: true }));
    await expect(runtime.status()).resolves.toEqual({ configured: true });
    expect(invoked).toEqual([{ command: "ai_request", args: { method: "status", params: null } }]);
  });

  const answer = { cancelled: true, deleted: true, conversations: [{ id: "c1" }] };
  it.each<[string, () => Promise<unknown>, unknown, unknown]>([
    ["listProjectFiles at the root", () => runtime.listProjectFiles("p1", ""), { projectId: "p1" }, answer],
    [
      "listProjectFiles in a folder",
      () => runtime.listProjectFiles("p1", "a/b"),
      { projectId: "p1", path: "a/b" },
      answer,
    ],
    [
      "chat without a token",
      () => runtime.chat({ chatId: "c", message: "hi" }),
      { chatId: "c", message: "hi" },
      undefined,
    ],
    [
      "chat with knowledge",
      () => runtime.chat({ chatId: "c", message: "hi", knowledge: { baseUrl: "http://b", token: "t" } }),
      { chatId: "c", message: "hi", knowledge: { baseUrl: "http://b", token: "t" } },
      undefined,
    ],
    ["skillCancel", () => runtime.skillCancel("r1"), { runId: "r1" }, true],
    ["listConversations", () => runtime.listConversations(), null, [{ id: "c1" }]],
    ["deleteConversation", () => runtime.deleteConversation("c1"), { id: "c1" }, true],
  ])("%s", async (_name, call, params, expected) => {
    const { invoked } = installBridge(async () => ({
      cancelled: true,
      deleted: true,
      conversations: [{ id: "c1" }],
    }));
    await expect(call()).resolves.toEqual(expected);
    expect((invoked[0]?.args as { params: unknown } | undefined)?.params).toEqual(params);
  });

  it("calls the host commands with their own arguments", async () => {
    const { invoked } = installBridge(async () => null);
    await runtime.getHostStatus();
    await runtime.openDataFolder("session");
    await runtime.restartRuntime();
    expect(invoked.map((i) => [i.command, i.args])).toEqual([
      ["ai_host_status", {}],
      ["ai_open_data_folder", { kind: "session" }],
      ["ai_restart", {}],
    ]);
  });

  it("turns a host rejection into an AiRuntimeError with its code", async () => {
    installBridge(() => Promise.reject({ code: "not_configured", message: "no model", detail: "pi" }));
    const error = await runtime.status().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AiRuntimeError);
    expect(error).toMatchObject({
      code: "not_configured",
      message: "no model",
      detail: "pi",
      isNotConfigured: true,
    });
  });

  it("rejects with code internal when there is no desktop host", async () => {
    expect(hasDesktopHost()).toBe(false);
    const error = await runtime.status().catch((e: unknown) => e);
    expect(error).toMatchObject({ name: "AiRuntimeError", code: "internal" });
  });
});

describe("toAiRuntimeError", () => {
  it.each<[string, unknown, { code: string; message: string; detail?: string }]>([
    [
      "plain text",
      "command ai_request: missing key method",
      { code: "internal", message: "command ai_request: missing key method" },
    ],
    ["a number", 42, { code: "internal", message: "42" }],
    ["a record whose code is null", { code: null, message: "boom" }, { code: "internal", message: "boom" }],
    ["a record without code", { message: "boom" }, { code: "internal", message: "boom" }],
    [
      "a record with a non-text detail",
      { code: "x", message: "m", detail: { a: 1 } },
      { code: "x", message: "m" },
    ],
    [
      "a host failure",
      { code: "host_error", message: "m", detail: "d" },
      { code: "host_error", message: "m", detail: "d" },
    ],
    ["an Error", new Error("oops"), { code: "internal", message: "oops" }],
  ])("of %s", (_name, value, expected) => {
    const error = toAiRuntimeError(value);
    expect({ code: error.code, message: error.message, detail: error.detail }).toEqual({
      detail: undefined,
      ...expected,
    });
  });

  it("returns an AiRuntimeError unchanged", () => {
    const error = new AiRuntimeError("cancelled", "m");
    expect(toAiRuntimeError(error)).toBe(error);
  });
});

describe("aiErrorMessage", () => {
  it.each([
    ["not_configured", "尚未配置可用的模型。请先在「设置 → AI」中完成 Pi 的 provider 与模型配置。"],
    [
      "host_error",
      "本地 AI 运行时不可用（内置 Node 未能启动）。安装包可能不完整，请重新安装；开发环境请先运行 pnpm sidecar:build 与 pnpm node:fetch。",
    ],
    ["bad_request", "请求无效：缺少参数"],
    ["cancelled", "任务已取消。"],
    ["model_error", "模型调用失败：缺少参数"],
    ["internal", "缺少参数"],
    ["rate_limited", "缺少参数"],
  ])("for %s", (code, text) => {
    expect(aiErrorMessage(new AiRuntimeError(code, "缺少参数"))).toBe(text);
  });
});

describe("subscribeRuntimeEvents", () => {
  it("routes the three host events and unsubscribes all three at once", async () => {
    const { bridge, listeners } = installBridge();
    const onEvent = vi.fn();
    const onStderr = vi.fn();
    const onExit = vi.fn();
    const unsubscribe = await subscribeRuntimeEvents({ onEvent, onStderr, onExit });
    expect(listeners.size).toBe(3);

    bridge.emit("ai://event", { type: "chat/delta", chatId: "c", text: "你" });
    bridge.emit("ai://stderr", { line: "warn", reason: "invalid_json" });
    bridge.emit("ai://exit", { reason: "stdout_closed" });
    expect(onEvent).toHaveBeenCalledWith({ type: "chat/delta", chatId: "c", text: "你" });
    expect(onStderr).toHaveBeenCalledWith("warn");
    expect(onExit).toHaveBeenCalledWith("stdout_closed");

    await unsubscribe();
    expect(listeners.size).toBe(0);
    bridge.emit("ai://event", { type: "chat/delta", chatId: "c", text: "late" });
    expect(onEvent).toHaveBeenCalledTimes(1);
  });

  it("delivers no event once unsubscribing has begun", async () => {
    const { bridge } = installBridge();
    const onEvent = vi.fn();
    const held: Listener[] = [];
    bridge.listen.mockImplementation(async (event: string, callback: (payload: unknown) => void) => {
      held.push({ event, callback });
      return held.length;
    });
    const unsubscribe = await subscribeRuntimeEvents({ onEvent });
    const pending = unsubscribe();
    for (const listener of held) listener.callback({ type: "chat/delta" });
    await pending;
    expect(onEvent).not.toHaveBeenCalled();
  });

  it("removes the registered listeners when one registration fails", async () => {
    const { bridge, listeners } = installBridge();
    const listen = bridge.listen.getMockImplementation();
    bridge.listen.mockImplementation(async (event: string, callback: (payload: unknown) => void) => {
      if (event === "ai://exit") throw "event_listen refused";
      return (listen as typeof bridge.listen)(event, callback);
    });
    await expect(subscribeRuntimeEvents({ onEvent: vi.fn() })).rejects.toMatchObject({
      code: "internal",
      message: "event_listen refused",
    });
    expect(listeners.size).toBe(0);
  });
});
