// The live editor's extensions: the document schema with its views, the placeholder and the
// behaviour plugins the rich input adds.
import { type Extensions, flattenExtensions } from "@tiptap/core";
import { Placeholder } from "@tiptap/extensions";
import { ReactNodeViewRenderer } from "@tiptap/react";
import { ImageView } from "./image-view";
import { mathBlockView, mathInlineView } from "./math-node-views";
import { BlockImage, baseKit, MathBlock, MathInline } from "./schema";

function isInResizeHandle(event: Event): boolean {
  return event.target instanceof Element && event.target.closest("[data-resize-handle]") !== null;
}

export function editorExtensions(options: { placeholder?: string; extra?: Extensions }): Extensions {
  return [
    baseKit(),
    BlockImage.extend({
      addNodeView() {
        return ReactNodeViewRenderer(ImageView, { stopEvent: ({ event }) => isInResizeHandle(event) });
      },
    }),
    MathBlock.extend({
      addNodeView() {
        return mathBlockView;
      },
    }),
    MathInline.extend({
      addNodeView() {
        return mathInlineView;
      },
    }),
    Placeholder.configure({ placeholder: options.placeholder ?? "" }),
    ...(options.extra ?? []),
  ];
}

/** The names of the extensions whose typing shortcuts apply, all but the numbered list's ("1. "). */
export function inputRulesWithoutNumberedList(extensions: Extensions): string[] {
  return flattenExtensions(extensions)
    .map((extension) => extension.name)
    .filter((name) => name !== "orderedList");
}
