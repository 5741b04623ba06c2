import { describe, expect, it, vi } from "vitest";
import { errorText, runAction } from "./action";
import { QApiError } from "./error";

function notifier() {
  return { success: vi.fn(), error: vi.fn() };
}

describe("runAction", () => {
  it("toasts success, awaits the follow-up and gives the result", async () => {
    const notify = notifier();
    const steps: string[] = [];
    const result = await runAction({
      run: async () => 7,
      success: (n) => `已保存 ${n}`,
      followUp: async () => {
        steps.push("invalidated");
      },
      notifier: notify,
    });
    expect(result).toBe(7);
    expect(notify.success).toHaveBeenCalledWith("已保存 7");
    expect(steps).toEqual(["invalidated"]);
  });

  it("toasts the error text and gives nothing back", async () => {
    const notify = notifier();
    const followUp = vi.fn();
    const result = await runAction({
      run: () => Promise.reject(new QApiError("名称已存在", "conflict", 409)),
      followUp,
      notifier: notify,
    });
    expect(result).toBeUndefined();
    expect(followUp).not.toHaveBeenCalled();
    expect(notify.error).toHaveBeenCalledWith("名称已存在");
  });

  it("uses the screen's fallback for a failure without a message", async () => {
    const notify = notifier();
    await runAction({ run: () => Promise.reject(new Error("")), fallback: "删除失败", notifier: notify });
    expect(notify.error).toHaveBeenCalledWith("删除失败");
  });
});

describe("errorText", () => {
  it.each<[unknown, string]>([
    [new Error("boom"), "boom"],
    [new Error(""), "请求失败"],
    ["文字", "文字"],
    [null, "请求失败"],
    [{ message: 3 }, "请求失败"],
  ])("of %j", (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
