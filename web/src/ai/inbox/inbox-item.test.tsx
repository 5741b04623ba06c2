// The inbox item's buttons come back however an apply or undo ends: answered with a failure, or thrown.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { ApplyOutcome, UndoOutcome } from "../proposals/apply-executor";
import { readStore, STORE_KEY, type StoredProposal } from "../proposals/proposal-store";
import type { ProposalRunner } from "../proposals/use-proposal-runner";
import { InboxItem } from "./inbox-item";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  localStorage.removeItem(STORE_KEY);
});

const RECORD: StoredProposal = {
  id: "p-1",
  kind: "category",
  payload: { id: "p-1", action: "create", after: { name: "函数" } },
  state: "pending",
  at: 1_700_000_000_000,
};

const UNDO: StoredProposal["undo"] = { kind: "delete-category", categoryId: "c-1" };

/** A runner whose apply and undo end as each case says, released by the test. */
function heldRunner(ending: "answer" | "throw") {
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  const end = async <T,>(answer: T): Promise<T> => {
    await held;
    if (ending === "throw") throw new TypeError("Failed to fetch");
    return answer;
  };
  const runner: ProposalRunner = {
    apply: () => end<ApplyOutcome>({ ok: false, message: "分类已存在", report: "分类已存在", written: [] }),
    undo: () => end<UndoOutcome>({ ok: false, message: "要撤销的内容已不在题库里" }),
  };
  return { runner, release: () => release() };
}

function mount(record: StoredProposal, runner: ProposalRunner) {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root?.render(
      <TooltipProvider>
        <ul>
          <InboxItem
            conversationId="chat-1"
            record={record}
            names={new Map()}
            runner={runner}
            onStored={() => undefined}
          />
        </ul>
      </TooltipProvider>,
    ),
  );
}

function button(name: string): HTMLButtonElement {
  const found = Array.from(document.querySelectorAll("button")).find((b) => b.textContent === name);
  if (!found) throw new Error(`no button ${name}: ${document.body.textContent}`);
  return found;
}

describe("InboxItem", () => {
  it.each(["answer", "throw"] as const)("is not left busy when an apply fails (%s)", async (ending) => {
    const { runner, release } = heldRunner(ending);
    mount(RECORD, runner);
    await act(async () => button("应用").click());
    expect(button("应用中…").disabled).toBe(true);
    await act(async () => release());
    expect(button("应用").disabled).toBe(false);
    const stored = readStore(localStorage).byConversation["chat-1"]?.[0];
    expect(stored?.state).toBe("failed");
    expect(stored?.error).toContain(ending === "throw" ? "Failed to fetch" : "分类已存在");
  });

  it.each(["answer", "throw"] as const)("is not left busy when an undo fails (%s)", async (ending) => {
    const { runner, release } = heldRunner(ending);
    mount({ ...RECORD, state: "failed", undo: UNDO }, runner);
    await act(async () => button("撤销这次写入").click());
    expect(button("撤销这次写入").disabled).toBe(true);
    await act(async () => release());
    expect(button("撤销这次写入").disabled).toBe(false);
  });
});
