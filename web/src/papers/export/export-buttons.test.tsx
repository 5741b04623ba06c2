import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Toaster } from "sonner";
import { afterEach, describe, expect, it } from "vitest";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { PaperDetail } from "@/lib/records";
import { createSessionService, memoryTokenStore, SessionProvider } from "@/lib/session";
import { ExportButtons } from "./export-buttons";
import { mathPaper } from "./fixtures/math-paper";

// React's act() warns outside a test environment it knows.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

function render(paper: PaperDetail): void {
  const session = createSessionService({
    initialToken: "token",
    tokenStore: memoryTokenStore("token"),
    readBaseUrl: () => "http://127.0.0.1:9",
  });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root?.render(
      <SessionProvider service={session}>
        <TooltipProvider>
          <ExportButtons paper={paper} />
          <Toaster />
        </TooltipProvider>
      </SessionProvider>,
    ),
  );
}

function buttons(): HTMLButtonElement[] {
  return Array.from(document.querySelectorAll("button")).filter((b) =>
    b.textContent?.startsWith("导出 Word"),
  );
}

function exportChoice(): HTMLButtonElement | undefined {
  return Array.from(document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")).find(
    (b) => b.textContent === "导出",
  );
}

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !condition(); i++) await act(() => new Promise((r) => setTimeout(r, 25)));
  expect(condition()).toBe(true);
}

describe("ExportButtons", () => {
  it("offers both exports", () => {
    render(mathPaper());
    expect(buttons().map((b) => b.textContent)).toEqual(["导出 Word", "导出 Word（含公式与图片）"]);
  });

  it.each([0, 1])(
    "reports a document that cannot be built and lets the user try again (button %i)",
    async (index) => {
      // A record whose sections did not come through.
      render({ ...mathPaper(), sections: undefined } as unknown as PaperDetail);
      await act(async () => buttons()[index]?.click());
      // The equation export asks which copy first.
      if (index === 1) await act(async () => exportChoice()?.click());
      await until(() => document.body.textContent?.includes("生成 Word 失败：") ?? false);
      expect(document.body.textContent).not.toContain("Word 已生成");
      await until(() => buttons().every((b) => !b.disabled));
    },
  );
});
