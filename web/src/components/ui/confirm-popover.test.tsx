import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { AnchoredConfirm, ConfirmPopover } from "./confirm-popover";

// React's act() warns outside a test environment it knows.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

function buttonNamed(text: string): HTMLButtonElement {
  const button = Array.from(document.querySelectorAll("button")).find((b) => b.textContent === text);
  if (!button) throw new Error(`no button ${text}`);
  return button;
}

async function openWith(onConfirm: () => unknown): Promise<void> {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root?.render(
      <ConfirmPopover title="确定要删除此题目吗？" onConfirm={onConfirm}>
        <button type="button">删除</button>
      </ConfirmPopover>,
    ),
  );
  await act(async () => buttonNamed("删除").click());
  expect(document.body.textContent).toContain("确定要删除此题目吗？");
}

describe("ConfirmPopover", () => {
  it.each<[string, unknown, string]>([
    ["the error's message", new Error("题目不存在"), "题目不存在"],
    ["the fallback for a failure without one", {}, "操作失败，请稍后重试"],
  ])("stays open and shows %s when the action fails", async (_name, failure, text) => {
    await openWith(() => Promise.reject(failure));
    await act(async () => buttonNamed("确定").click());
    expect(document.querySelector('[role="alert"]')?.textContent).toBe(text);
    expect(buttonNamed("确定").disabled).toBe(false);
  });

  it("reads 处理中... with both buttons disabled while the action runs, then closes", async () => {
    let finish: () => void = () => undefined;
    await openWith(() => new Promise<void>((resolve) => (finish = resolve)));
    await act(async () => buttonNamed("确定").click());
    expect(buttonNamed("处理中...").disabled).toBe(true);
    expect(buttonNamed("取消").disabled).toBe(true);
    await act(async () => finish());
    expect(document.body.textContent).not.toContain("确定要删除此题目吗？");
  });
});

/** Two rows' delete buttons sharing one confirmation. */
function Table({ confirmed }: { confirmed: string[] }) {
  const [asking, setAsking] = useState<{ id: string; button: HTMLElement } | null>(null);
  return (
    <>
      {["a", "b"].map((id) => (
        <button key={id} type="button" onClick={(e) => setAsking({ id, button: e.currentTarget })}>
          删除{id}
        </button>
      ))}
      <AnchoredConfirm
        anchor={asking?.button ?? null}
        onClose={() => setAsking(null)}
        title="确定要删除此题目吗？"
        onConfirm={() => {
          if (asking) confirmed.push(asking.id);
        }}
      />
    </>
  );
}

describe("AnchoredConfirm", () => {
  it("opens beside the button that asked, confirms once, then closes and gives focus back", async () => {
    const container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    const confirmed: string[] = [];
    act(() => root?.render(<Table confirmed={confirmed} />));
    expect(document.body.textContent).not.toContain("确定要删除此题目吗？");
    await act(async () => buttonNamed("删除b").click());
    expect(document.body.textContent).toContain("确定要删除此题目吗？");
    await act(async () => buttonNamed("确定").click());
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(confirmed).toEqual(["b"]);
    expect(document.body.textContent).not.toContain("确定要删除此题目吗？");
    expect(document.activeElement).toBe(buttonNamed("删除b"));
  });
});
