import type { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { type Mounted, mount } from "@/components/rich-text/render-for-test";
import { createMediaClient, MediaProvider } from "@/lib/media";
import type { JSONContent } from "@/lib/records/content";
import { RichInput, type RichInputProps } from "./rich-input";

// Never reached here: these cases upload nothing.
const media = createMediaClient({ baseUrl: "http://127.0.0.1:9" });

const para = (text: string): JSONContent => ({ type: "paragraph", content: [{ type: "text", text }] });
const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function view(props: RichInputProps) {
  return (
    <MediaProvider media={media}>
      <RichInput {...props} />
    </MediaProvider>
  );
}

describe("RichInput", () => {
  it("shows the value and replaces it silently only with another document", () => {
    const onChange = vi.fn();
    const props: RichInputProps = { id: "stem", value: doc(para("一")), onChange };
    mounted = mount(view(props));
    const content = () => mounted?.container.querySelector("#stem")?.textContent;
    expect(content()).toBe("一");

    mounted.rerender(view({ ...props, value: doc(para("二")) }));
    expect(content()).toBe("二");

    mounted.rerender(view({ ...props, value: doc(para("二")) }));
    mounted.rerender(view({ ...props, value: null }));
    expect(content()).toBe("");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("keeps keys typed ahead of a render that hands back an older document of its own", () => {
    const emitted: JSONContent[] = [];
    const props: RichInputProps = { id: "stem", value: null, onChange: (next) => emitted.push(next) };
    mounted = mount(view(props));
    const element = mounted.container.querySelector("#stem") as (Element & { editor?: Editor }) | null;
    const editor = element?.editor;
    editor?.commands.insertContent("甲");
    editor?.commands.insertContent("乙");
    mounted.rerender(view({ ...props, value: emitted[0] ?? null }));
    expect(element?.textContent).toBe("甲乙");
    mounted.rerender(view({ ...props, value: emitted[1] ?? null }));
    expect(element?.textContent).toBe("甲乙");
  });

  it("fills a long document, tells nothing but what changed meanwhile, and undoes it in one step", async () => {
    const emitted: JSONContent[] = [];
    const props: RichInputProps = {
      id: "paper",
      value: doc(para("一")),
      onChange: (next) => emitted.push(next),
    };
    mounted = mount(view(props));
    const element = mounted.container.querySelector("#paper") as (Element & { editor?: Editor }) | null;
    const editor = element?.editor as Editor;
    const long = doc(...Array.from({ length: 1200 }, (_, i) => para(`第 ${i + 1} 段`)));

    mounted.rerender(view({ ...props, value: long }));
    // A picture moving to the server during the fill, say: a change that is not the user's.
    editor.view.dispatch(editor.state.tr.insertText("改", 1).setMeta("addToHistory", false));
    expect(emitted).toEqual([]);
    await vi.waitFor(() => expect(emitted).toHaveLength(1), { timeout: 30_000 });

    expect(editor.state.doc.childCount).toBe(1200);
    expect(editor.state.doc.lastChild?.textContent).toBe("第 1200 段");
    expect(emitted[0]?.content?.[0]).toEqual(para("改第 1 段"));
    editor.commands.undo();
    expect(element?.textContent).toBe("一");
  });

  it("fills a long document that replaces one still going in", async () => {
    const props: RichInputProps = { id: "paper", value: null, onChange: () => {} };
    mounted = mount(view(props));
    const editor = (mounted.container.querySelector("#paper") as Element & { editor?: Editor })
      .editor as Editor;
    const long = (mark: string) => doc(...Array.from({ length: 900 }, (_, i) => para(`${mark}${i}`)));
    mounted.rerender(view({ ...props, value: long("甲") }));
    mounted.rerender(view({ ...props, value: long("乙") }));
    await vi.waitFor(() => expect(editor.state.doc.lastChild?.textContent).toBe("乙899"), {
      timeout: 30_000,
    });
    expect(editor.state.doc.childCount).toBe(900);
    expect(editor.state.doc.textContent.includes("甲")).toBe(false);
  });

  it("names every toolbar button and disables none that applies to an empty paragraph", () => {
    mounted = mount(view({ id: "answer", value: null, onChange: () => {}, minimal: true }));
    const buttons = [...mounted.container.querySelectorAll("button")];
    expect(buttons.map((button) => button.getAttribute("aria-label"))).toEqual([
      "加粗",
      "斜体",
      "删除线",
      "行内代码",
      "插入公式",
      "插入图片",
    ]);
    expect(buttons.filter((button) => button.disabled)).toEqual([]);
  });
});
