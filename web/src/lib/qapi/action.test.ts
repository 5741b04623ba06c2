import { describe, expect, it, vi } from "vitest";
import { errorText, runAction, withBaseRevision } from "./action";
import { QApiError } from "./error";

function conflictError(current: object): QApiError {
  const error = new QApiError("该题目已被其他人修改（当前版本 3）", "conflict", 409);
  error.current = current;
  return error;
}

function notifier() {
  return { success: vi.fn(), error: vi.fn() };
}

describe("runAction", () => {
  it.each<[string, QApiError, number]>([
    ["reloads after a revision conflict", conflictError({ id: "q1", revision: 3 }), 1],
    ["leaves other 409s alone", new QApiError("名称已存在", "conflict", 409), 0],
    ["leaves other failures alone", new QApiError("数据库错误", "server_error", 500), 0],
  ])("%s", async (_name, failure, reloads) => {
    const notify = notifier();
    const onConflict = vi.fn();
    await runAction({ run: () => Promise.reject(failure), onConflict, notifier: notify });
    expect(notify.error).toHaveBeenCalledWith(failure.message);
    expect(onConflict).toHaveBeenCalledTimes(reloads);
  });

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

it.each<[number | undefined, object]>([
  [4, { id: "p1", baseRevision: 4 }],
  [undefined, { id: "p1" }],
])("withBaseRevision(%j)", (revision, expected) =>
  expect(withBaseRevision({ id: "p1" }, revision)).toEqual(expected),
);
