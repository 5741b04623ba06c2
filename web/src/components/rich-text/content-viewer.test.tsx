import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records/content";
import { ContentViewer } from "./content-viewer";
import { LazyContentViewer } from "./lazy";
import { type Mounted, mount } from "./render-for-test";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const text = (value: string, ...marks: JSONContent["marks"][]): JSONContent => ({
  type: "text",
  text: value,
  ...(marks[0] ? { marks: marks[0] } : {}),
});
const para = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    for (const child of Object.values(value)) deepFreeze(child);
    Object.freeze(value);
  }
  return value;
}

type Check = (view: HTMLElement) => void;
const query = (view: Element, selector: string): HTMLElement => {
  const found = view.querySelector<HTMLElement>(selector);
  if (found === null) throw new Error(`nothing matches ${selector} in ${view.innerHTML}`);
  return found;
};

describe("ContentViewer", () => {
  it.each<[string, JSONContent | null, Check]>([
    [
      "marks, the first outermost, and only safe links as anchors",
      doc(
        para(
          text("粗斜", [{ type: "bold" }, { type: "italic" }]),
          text("删", [{ type: "strike" }]),
          text("下", [{ type: "underline" }]),
          text("x+1", [{ type: "code" }]),
          text("官网", [{ type: "link", attrs: { href: "https://example.cn/a", target: "_self" } }]),
          text("坏链", [{ type: "link", attrs: { href: "javascript:alert(1)" } }]),
          text("陌生", [{ type: "glow" }]),
        ),
      ),
      (view) => {
        expect(query(view, "p > strong > em").textContent).toBe("粗斜");
        expect(query(view, "s").textContent).toBe("删");
        expect(query(view, "u").textContent).toBe("下");
        expect(query(view, "code").textContent).toBe("x+1");
        const anchors = view.querySelectorAll("a");
        expect(anchors).toHaveLength(1);
        expect(anchors[0]?.getAttribute("href")).toBe("https://example.cn/a");
        expect(anchors[0]?.getAttribute("rel")).toBe("noopener noreferrer");
        expect(anchors[0]?.getAttribute("target")).toBe("_blank");
        expect(view.textContent).toBe("粗斜删下x+1官网坏链陌生");
      },
    ],
    [
      "lists, headings, quotations, code blocks, rules and line breaks",
      doc(
        { type: "heading", attrs: { level: 3 }, content: [text("标题")] },
        { type: "bulletList", content: [{ type: "listItem", content: [para(text("甲"))] }] },
        {
          type: "orderedList",
          attrs: { start: 3 },
          content: [{ type: "listItem", content: [para(text("丙"))] }],
        },
        { type: "blockquote", content: [para(text("引"))] },
        { type: "codeBlock", attrs: { language: "js" }, content: [text("let a = 1;")] },
        { type: "horizontalRule" },
        para(text("上"), { type: "hardBreak" }, text("下")),
      ),
      (view) => {
        expect(query(view, "h3").textContent).toBe("标题");
        expect(query(view, "ul > li > p").textContent).toBe("甲");
        expect(query(view, "ol").getAttribute("start")).toBe("3");
        expect(query(view, "ol > li > p").textContent).toBe("丙");
        expect(query(view, "blockquote > p").textContent).toBe("引");
        expect(query(view, "pre > code").textContent).toBe("let a = 1;");
        query(view, "hr");
        expect(query(view, "p > br").parentElement?.textContent).toBe("上下");
      },
    ],
    [
      "formulas typeset in display and text style; an empty one stays an empty formula",
      doc(
        { type: "math", attrs: { latex: "\\frac{1}{2}" } },
        para(text("设 "), { type: "mathInline", attrs: { latex: "x^2" } }, { type: "mathInline", attrs: {} }),
      ),
      (view) => {
        query(view, "div > .katex-display .mfrac");
        expect(view.querySelectorAll("p .katex")).toHaveLength(2);
        expect(view.querySelectorAll("p .katex-display")).toHaveLength(0);
      },
    ],
    [
      "a formula that cannot be typeset shows its source in the error colour",
      doc(para({ type: "mathInline", attrs: { latex: "\\frac{1" } })),
      (view) => {
        const error = query(view, ".katex-error");
        expect(error.textContent).toBe("\\frac{1");
        expect(error.getAttribute("style")).toContain("color");
      },
    ],
    [
      "images at their width inside the column",
      doc(
        { type: "image", attrs: { src: "https://example.cn/p.png", alt: "图", width: 240 } },
        { type: "image", attrs: { src: "https://example.cn/q.png", width: "100%" } },
        { type: "image", attrs: { src: "https://example.cn/r.png" } },
        { type: "image", attrs: { src: null } },
      ),
      (view) => {
        const images = view.querySelectorAll("img");
        expect(images).toHaveLength(3);
        expect(images[2]?.style.width).toBe("auto");
        expect(images[0]?.getAttribute("alt")).toBe("图");
        expect(images[0]?.style.width).toBe("240px");
        expect(images[1]?.style.width).toBe("100%");
        expect(images[0]?.className).toContain("max-w-full");
      },
    ],
    [
      "an unknown node keeps its text and children",
      doc(
        { type: "callout", content: [para(text("保留的文字"))] },
        { type: "mystery", text: "行内" },
        para(),
      ),
      (view) => {
        expect(query(view, "p").textContent).toBe("保留的文字");
        expect(view.textContent).toBe("保留的文字行内");
      },
    ],
    ["the empty document shows no text", doc(), (view) => expect(view.textContent).toBe("")],
    ["an absent document shows nothing", null, (view) => expect(view.innerHTML).toBe("")],
  ])("%s", (_name, input, check) => {
    mounted = mount(<ContentViewer doc={input === null ? null : deepFreeze(input)} />);
    check(mounted.container);
    // Read-only: nothing in the rendering can take a caret or input.
    expect(
      mounted.container.querySelector("[contenteditable], input, textarea, [draggable='true']"),
    ).toBeNull();
  });

  it("shows a new document when handed one", () => {
    mounted = mount(<ContentViewer doc={doc(para(text("旧")))} />);
    mounted.rerender(<ContentViewer doc={doc(para(text("新")))} />);
    expect(mounted.container.textContent).toBe("新");
  });

  it("loads lazily for screens that embed it", async () => {
    mounted = mount(<LazyContentViewer doc={doc(para(text("懒加载")))} />);
    await act(async () => {
      await import("./content-viewer");
    });
    expect(mounted.container.querySelector("p")?.textContent).toBe("懒加载");
  });
});
