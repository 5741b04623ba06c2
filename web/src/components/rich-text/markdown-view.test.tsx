import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { LazyMarkdownView } from "./lazy";
import { MarkdownView } from "./markdown-view";
import { type Mounted, mount } from "./render-for-test";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

type Check = (view: HTMLElement) => void;
const query = (view: Element, selector: string): HTMLElement => {
  const found = view.querySelector<HTMLElement>(selector);
  if (found === null) throw new Error(`nothing matches ${selector} in ${view.innerHTML}`);
  return found;
};
const highlighted = (code: Element) => code.querySelectorAll("span[class^='hljs-']").length;

describe("MarkdownView", () => {
  it.each<[string, string, Check]>([
    [
      "raw HTML shows as its characters, block or inline",
      '<script>alert("x")</script>\n\n看图 <img src=x onerror="alert(1)"> 结束',
      (view) => {
        expect(view.querySelector("script, img")).toBeNull();
        expect(view.textContent).toContain('<script>alert("x")</script>');
        expect(view.textContent).toContain('看图 <img src=x onerror="alert(1)"> 结束');
      },
    ],
    [
      "a GFM table, strike-through and an autolink without a target",
      "| 题型 | 数量 |\n| --- | --- |\n| 单选 | 3 |\n\n~~旧~~ 见 https://example.cn/a",
      (view) => {
        expect(Array.from(view.querySelectorAll("th"), (th) => th.textContent)).toEqual(["题型", "数量"]);
        expect(Array.from(view.querySelectorAll("td"), (td) => td.textContent)).toEqual(["单选", "3"]);
        expect(query(view, "del").textContent).toBe("旧");
        const link = query(view, "a");
        expect(link.getAttribute("href")).toBe("https://example.cn/a");
        expect(link.hasAttribute("target")).toBe(false);
      },
    ],
    [
      "a task list with its boxes ticked as written",
      "- [x] 出题\n- [ ] 组卷",
      (view) => {
        const boxes = Array.from(view.querySelectorAll<HTMLInputElement>("li input[type=checkbox]"));
        expect(boxes.map((box) => [box.checked, box.disabled])).toEqual([
          [true, true],
          [false, true],
        ]);
      },
    ],
    [
      "a fence of a known language, by its short name",
      "```py\ndef f(x):\n    return x\n```",
      (view) => {
        const code = query(view, "pre > code");
        expect(code.className).toBe("hljs language-py");
        expect(query(code, ".hljs-keyword").textContent).toBe("def");
        expect(code.textContent).toBe("def f(x):\n    return x");
      },
    ],
    [
      "an unlabelled fence is highlighted by detection",
      '```\n<div class="a">\n  <span>文本</span>\n</div>\n```',
      (view) => {
        const code = query(view, "pre > code");
        expect(code.className).toBe("hljs");
        expect(highlighted(code)).toBeGreaterThan(0);
      },
    ],
    [
      "a fence named in a language it does not know falls back to detection",
      "```cobol\nSELECT name FROM users WHERE id = 1;\n```",
      (view) => {
        const code = query(view, "pre > code");
        expect(code.className).toBe("hljs");
        expect(highlighted(code)).toBeGreaterThan(0);
      },
    ],
    [
      "single line breaks become breaks; formulas stay as written",
      "第一行\n第二行 $x^2$ 与 \\frac{1}{2}",
      (view) => {
        const paragraph = query(view, "p");
        expect(paragraph.querySelectorAll("br")).toHaveLength(1);
        expect(paragraph.textContent).toBe("第一行\n第二行 $x^2$ 与 \\frac{1}{2}");
        expect(view.querySelector(".katex")).toBeNull();
      },
    ],
  ])("%s", (_name, text, check) => {
    mounted = mount(<MarkdownView text={text} />);
    check(query(mounted.container, ".prose-chat"));
  });

  it("renders a reply again as it grows", () => {
    mounted = mount(<MarkdownView text="**部分**" />);
    mounted.rerender(<MarkdownView text={"**部分**回复\n\n- 一"} />);
    expect(mounted.container.querySelector("strong")?.textContent).toBe("部分");
    expect(mounted.container.querySelector("li")?.textContent).toBe("一");
  });

  it("shows the text while its chunk loads, then the rendering", async () => {
    mounted = mount(<LazyMarkdownView text="**加粗**" />);
    expect(mounted.container.textContent).toBe("**加粗**");
    await act(async () => {
      await import("./markdown-view");
    });
    expect(mounted.container.querySelector("strong")?.textContent).toBe("加粗");
  });
});
