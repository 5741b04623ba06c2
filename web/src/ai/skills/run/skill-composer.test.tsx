import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { Capability } from "@/lib/ai";
import { SkillComposer, type SkillComposerProps } from "./skill-composer";
import type { SkillStart } from "./skill-runner";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

const capability = (options: string): Capability => ({
  id: options === "generate" ? "generate_questions" : "format_questions",
  title: options === "generate" ? "资料出题" : "格式化题目",
  description: "说明",
  textLabel: "材料",
  textPlaceholder: "粘贴材料",
  options,
  result: "drafts",
  modelInvocable: true,
});

function render(change: Partial<SkillComposerProps> & { capability: Capability }) {
  const seen = { started: [] as SkillStart[], left: 0, stopped: 0 };
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() =>
    root?.render(
      <SkillComposer
        initialText=""
        models={["deepseek-chat"]}
        ready
        busy={false}
        running={false}
        onLeave={() => seen.left++}
        onStart={(start) => seen.started.push(start)}
        onStop={() => seen.stopped++}
        {...change}
      />,
    ),
  );
  return seen;
}

const button = (text: string) => {
  const found = [...document.querySelectorAll("button")].find(
    (b) => b.textContent?.trim() === text || b.getAttribute("aria-label") === text,
  );
  if (!found) throw new Error(`no button ${text}`);
  return found;
};
const field = <T extends HTMLElement>(selector: string) => document.querySelector(selector) as T;

function type(element: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const proto =
    element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(element, value);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("skill composer", () => {
  it("starts a generate run on Enter with the chosen options, then empties the text only", () => {
    const seen = render({ capability: capability("generate") });
    const text = field<HTMLTextAreaElement>('textarea[aria-label="材料"]');
    type(text, "第一段\n第二段");
    act(() => button("高级选项").click());
    type(field<HTMLInputElement>('input[type="number"]'), "20");
    act(() => button("单选题").click());
    act(() => text.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(seen.started).toEqual([
      {
        capabilityId: "generate_questions",
        input: {
          documentName: "参考资料",
          text: "第一段\n第二段",
          options: { questionsPerChunk: 12, questionTypes: ["single_choice"] },
        },
      },
    ]);
    expect(text.value).toBe("");
    expect(field<HTMLInputElement>('input[aria-label="来源名称"]').value).toBe("参考资料");
    expect(button("开始出题").disabled).toBe(true);
  });

  it("keeps a formatting run to its own fields and offers stop while it runs", () => {
    const seen = render({ capability: capability("format"), running: true, initialText: "题目" });
    expect(field<HTMLTextAreaElement>('textarea[aria-label="材料"]').disabled).toBe(true);
    expect(button("开始整理").disabled).toBe(true);
    act(() => button("高级选项").click());
    expect(document.body.textContent).not.toContain("目标难度");
    expect(field<HTMLInputElement>('input[aria-label="来源名称"]').value).toBe("粘贴内容");
    act(() => button("停止").click());
    act(() => button("取消技能").click());
    expect(seen).toMatchObject({ stopped: 1, left: 1, started: [] });
  });

  it("keeps the text of a skill left with 取消技能 for when it is chosen again", () => {
    const seen = render({ capability: capability("format") });
    type(field<HTMLTextAreaElement>('textarea[aria-label="材料"]'), "未完成的材料");
    act(() => button("取消技能").click());
    expect(seen.left).toBe(1);
    act(() => root?.unmount());
    render({ capability: capability("format") });
    expect(field<HTMLTextAreaElement>('textarea[aria-label="材料"]').value).toBe("未完成的材料");
    act(() => button("开始整理").click());
    act(() => root?.unmount());
    render({ capability: capability("format") });
    expect(field<HTMLTextAreaElement>('textarea[aria-label="材料"]').value).toBe("");
  });

  it("imports a file into the text and source name, and reports a file it cannot read", async () => {
    render({ capability: capability("format"), initialText: "原有内容" });
    const picker = field<HTMLInputElement>('input[type="file"]');
    const choose = async (file: File) => {
      Object.defineProperty(picker, "files", { value: [file], configurable: true });
      await act(async () => {
        picker.dispatchEvent(new Event("change", { bubbles: true }));
        await Promise.resolve();
      });
    };
    const broken = new File(["x"], "坏.md");
    broken.text = () => Promise.reject(new Error("权限不足"));
    await choose(broken);
    expect(document.body.textContent).toContain("无法读取文件：权限不足");
    expect(field<HTMLTextAreaElement>('textarea[aria-label="材料"]').value).toBe("原有内容");
    await choose(new File(["第一题\n第二题"], "讲义.md"));
    expect(field<HTMLTextAreaElement>('textarea[aria-label="材料"]').value).toBe("第一题\n第二题");
    expect(field<HTMLInputElement>('input[aria-label="来源名称"]').value).toBe("讲义.md");
    expect(document.body.textContent).not.toContain("无法读取文件");
  });
});
