// The document schema of the rich input, without any view: the nodes and marks a stored question
// document may hold, the formula nodes' HTML form and their typing shortcuts. The editor adds its
// views on top; tests and HTML conversions use this list as it is.
import { type Extensions, InputRule, mergeAttributes, Node } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import StarterKit from "@tiptap/starter-kit";

/** The TeX source of a pasted or stored formula element: `latex` first, else `data-latex`. */
function latexOf(element: HTMLElement): string {
  return element.getAttribute("latex") ?? element.getAttribute("data-latex") ?? "";
}

/** `$$ ` typed at the very start of a paragraph. */
export const BLOCK_FORMULA_TRIGGER = /^\$\$\s$/;
/**
 * `$x$` with the opening dollar at the start of a line, after white space or after a Chinese
 * character or punctuation mark (kept), as "若$x^2=9$" is typed.
 */
export const INLINE_FORMULA_TRIGGER =
  /(^|[\s\p{Script=Han}\u3000-\u303f\uff01-\uff0f\uff1a-\uff20])\$([^$\n]+)\$$/u;

/** A formula set apart on its own line (display style). */
export const MathBlock = Node.create({
  name: "math",
  group: "block",
  atom: true,
  selectable: true,
  draggable: true,

  addAttributes() {
    return {
      latex: {
        default: "",
        parseHTML: latexOf,
        renderHTML: (attributes) => ({ latex: attributes.latex }),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'div[data-type="math"]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["div", mergeAttributes({ "data-type": "math" }, HTMLAttributes)];
  },

  addInputRules() {
    return [
      new InputRule({
        find: BLOCK_FORMULA_TRIGGER,
        handler: ({ state, range }) => {
          const $from = state.doc.resolve(range.from);
          const paragraph = $from.parent;
          if (paragraph.type.name !== "paragraph") return null;
          // Only where a formula may stand instead of the paragraph (not as a list item's first line).
          const index = $from.index(-1);
          if (!$from.node(-1).canReplaceWith(index, index + 1, this.type)) return null;
          // What followed the cursor in the paragraph becomes the formula's source.
          const rest = paragraph.textBetween(range.to - $from.start(), paragraph.content.size, " ");
          state.tr.replaceWith($from.before(), $from.after(), this.type.create({ latex: rest.trim() }));
        },
      }),
    ];
  },
});

/** A formula inside a line of text (text style). */
export const MathInline = Node.create({
  name: "mathInline",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return {
      latex: {
        default: "",
        parseHTML: latexOf,
        renderHTML: (attributes) => ({ "data-latex": attributes.latex, latex: attributes.latex }),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'span[data-type="math-inline"]' }, { tag: 'span[data-type="math"]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["span", mergeAttributes({ "data-type": "math-inline" }, HTMLAttributes)];
  },

  renderText({ node }) {
    return `$${String(node.attrs.latex)}$`;
  },

  addInputRules() {
    return [
      new InputRule({
        find: INLINE_FORMULA_TRIGGER,
        handler: ({ state, range, match }) => {
          const latex = match[2] ?? "";
          if (latex.trim() === "") return null;
          const from = range.from + (match[1]?.length ?? 0);
          state.tr.replaceWith(from, range.to, this.type.create({ latex }));
        },
      }),
    ];
  },
});

/** Pictures as blocks; pasted data-URL pictures are kept (they are moved to the server later). */
export const BlockImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      width: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute("width") ?? (element.style.width || null),
        renderHTML: (attributes: Record<string, unknown>) =>
          attributes.width === null || attributes.width === undefined ? {} : { width: attributes.width },
      },
    };
  },
}).configure({ inline: false, allowBase64: true });

/**
 * The common nodes and marks. No trailing paragraph is forced after a final formula or picture:
 * that would change every such stored document the moment it is shown.
 */
export function baseKit() {
  return StarterKit.configure({ link: { openOnClick: false, autolink: false }, trailingNode: false });
}

/** Every node and mark of the question documents, with their HTML forms, and no view. */
export function documentExtensions(): Extensions {
  return [baseKit(), BlockImage, MathBlock, MathInline];
}
