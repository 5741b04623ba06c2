// The formula nodes as the user sees and edits them: typeset until opened, then a TeX field with
// its source (and, for a block, a live rendering under it). Plain DOM views: a document of
// hundreds of formulas is drawn without a React root per formula, and formulas beyond a small
// budget per task are typeset in short slices afterwards, showing their source meanwhile.
import type { NodeViewRenderer, NodeViewRendererProps } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import type { NodeView } from "@tiptap/pm/view";
import { isTypeset, typesetFormula } from "./formula-check";

/** Time a task may spend typesetting formulas as they are drawn; the rest waits for later slices. */
const DRAW_BUDGET_MS = 12;
const SLICE_MS = 8;

let spentThisTask = 0;
let resetPending = false;
const waiting = new Set<() => void>();
let slicePending = false;

function chargeTask(ms: number): void {
  spentThisTask += ms;
  if (resetPending) return;
  resetPending = true;
  setTimeout(() => {
    resetPending = false;
    spentThisTask = 0;
  }, 0);
}

function runSlice(): void {
  slicePending = false;
  const start = performance.now();
  for (const draw of waiting) {
    waiting.delete(draw);
    draw();
    if (performance.now() - start >= SLICE_MS) break;
  }
  if (waiting.size > 0) scheduleSlice();
}

function scheduleSlice(): void {
  if (slicePending) return;
  slicePending = true;
  setTimeout(runSlice, 0);
}

/** Draws now when typesetting is cached or the task's budget allows, else in a later slice. */
function drawSoon(latex: string, display: boolean, draw: () => void): () => void {
  if (isTypeset(latex, display) || spentThisTask < DRAW_BUDGET_MS) {
    const start = performance.now();
    draw();
    chargeTask(performance.now() - start);
    return () => {};
  }
  waiting.add(draw);
  scheduleSlice();
  return () => waiting.delete(draw);
}

function sourceOf(node: ProseMirrorNode): string {
  const latex: unknown = node.attrs.latex;
  return typeof latex === "string" ? latex : "";
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributes: Record<string, string>,
  className = "",
): HTMLElementTagNameMap[K] {
  const created = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) created.setAttribute(name, value);
  if (className) created.className = className;
  return created;
}

const FOCUS_RING = "outline-none focus-visible:ring-2 focus-visible:ring-ring";

/** A formula's typesetting into `into`: the KaTeX output, or its error in red. */
function fillTypeset(into: HTMLElement, latex: string, display: boolean): void {
  const typeset = typesetFormula(latex, display);
  if (typeset.error === null) {
    const box = element(display ? "div" : "span", {}, display ? "my-2 overflow-x-auto" : "");
    // KaTeX escapes the source and, without `trust`, refuses \href, \url and HTML commands.
    box.innerHTML = typeset.html;
    into.replaceChildren(box);
  } else if (display) {
    const error = element("div", { "data-formula-error": "" }, "my-1 text-sm break-words text-red-600");
    error.textContent = typeset.error;
    into.replaceChildren(error);
  } else {
    const error = element("span", { "data-formula-error": "", title: typeset.error }, "text-red-600");
    error.textContent = "?";
    into.replaceChildren(error);
  }
}

/** Shared by both views: the node, its shown state and the editor hooks. */
abstract class FormulaView implements NodeView {
  readonly dom: HTMLElement;
  protected node: ProseMirrorNode;
  protected editing = false;
  protected draft: string;
  private cancelDraw: () => void = () => {};

  constructor(
    protected readonly props: NodeViewRendererProps,
    protected readonly display: boolean,
  ) {
    this.node = props.node;
    this.draft = sourceOf(props.node);
    this.dom = this.createDom();
  }

  protected abstract createDom(): HTMLElement;
  protected abstract showTypeset(): void;
  protected abstract showField(focus: boolean): void;

  protected get latex(): string {
    return sourceOf(this.node);
  }

  /** The typeset formula into its control: now, or once a slice gets to it (its source meanwhile). */
  protected typesetInto(control: HTMLElement): void {
    this.cancelDraw();
    const latex = this.latex;
    control.textContent = latex;
    this.cancelDraw = drawSoon(latex, this.display, () => {
      fillTypeset(control, latex, this.display);
    });
  }

  protected pos(): number | null {
    const pos = this.props.getPos();
    return typeof pos === "number" ? pos : null;
  }

  protected setLatex(latex: string): void {
    const pos = this.pos();
    if (pos === null) return;
    const { view } = this.props.editor;
    view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, latex }));
  }

  protected deleteNode(): void {
    const pos = this.pos();
    if (pos === null) return;
    const { view } = this.props.editor;
    view.dispatch(view.state.tr.delete(pos, pos + this.node.nodeSize));
  }

  protected open(): void {
    this.draft = this.latex;
    this.editing = true;
    this.showField(true);
  }

  update(node: ProseMirrorNode): boolean {
    if (node.type !== this.node.type) return false;
    const before = this.latex;
    this.node = node;
    if (!this.editing) {
      this.draft = this.latex;
      if (this.latex !== before) this.showTypeset();
    }
    return true;
  }

  selectNode(): void {
    this.dom.classList.add("ProseMirror-selectednode", "ring-2", "ring-ring");
  }

  deselectNode(): void {
    this.dom.classList.remove("ProseMirror-selectednode", "ring-2", "ring-ring");
  }

  stopEvent(event: Event): boolean {
    return isFormulaControlEvent(event);
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.cancelDraw();
  }
}

/** A block formula: a double click (or Enter) opens its TeX source; an empty one opens at once. */
class MathBlockView extends FormulaView {
  private preview: HTMLElement | null = null;

  constructor(props: NodeViewRendererProps) {
    super(props, true);
    if (this.latex.trim() === "") {
      this.editing = true;
      this.showField(props.editor.isFocused);
    } else {
      this.showTypeset();
    }
  }

  protected createDom(): HTMLElement {
    return element(
      "div",
      { "data-type": "math", contenteditable: "false" },
      "rich-input-math my-2 rounded-md",
    );
  }

  protected showTypeset(): void {
    this.preview = null;
    // A display formula is a div, which a button may not hold; it is named by the typeset formula
    // itself (its MathML), so the name holds the text shown.
    const control = element(
      "div",
      { role: "button", tabindex: "0", "data-formula-control": "", title: "双击或按回车编辑公式" },
      `cursor-pointer overflow-x-auto rounded-md px-2 hover:bg-muted/60 ${FOCUS_RING}`,
    );
    control.addEventListener("dblclick", () => this.open());
    control.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.open();
      }
    });
    this.dom.replaceChildren(control);
    this.typesetInto(control);
  }

  protected showField(focus: boolean): void {
    const box = element("div", {}, "space-y-2 rounded-md border border-border bg-muted/40 p-2");
    const area = element(
      "textarea",
      {
        "data-formula-control": "",
        placeholder: "输入 LaTeX 公式...",
        "aria-label": "LaTeX 公式",
        rows: "2",
        spellcheck: "false",
      },
      `block w-full resize-y rounded border border-input bg-background p-2 font-mono text-sm ${FOCUS_RING}`,
    );
    area.value = this.draft;
    const preview = element("div", {});
    this.preview = preview;
    const refresh = () => {
      if (this.draft.trim() === "") preview.replaceChildren();
      else fillTypeset(preview, this.draft, true);
    };
    area.addEventListener("input", () => {
      this.draft = area.value;
      refresh();
    });
    area.addEventListener("keydown", (event) => this.onKeyDown(event));
    area.addEventListener("blur", () => this.finish(false));
    refresh();
    box.append(area, preview);
    this.dom.replaceChildren(box);
    if (focus) queueMicrotask(() => area.focus());
  }

  // Editing ends only with a source: a blank formula stays open.
  private finish(thenSelect: boolean): void {
    if (!this.editing || this.draft.trim() === "") return;
    this.editing = false;
    const changed = this.draft !== this.latex;
    if (changed) this.setLatex(this.draft);
    // A change redraws through `update`; otherwise the field closes here.
    if (!changed || this.preview !== null) this.showTypeset();
    const pos = this.pos();
    if (thenSelect && pos !== null) this.props.editor.chain().focus().setNodeSelection(pos).run();
  }

  private onKeyDown(event: KeyboardEvent): void {
    if ((event.key === "Enter" && !event.shiftKey) || event.key === "Escape") {
      event.preventDefault();
      this.finish(true);
    } else if (event.key === "Backspace" && this.draft === "") {
      event.preventDefault();
      this.editing = false;
      this.deleteNode();
      this.props.editor.commands.focus();
    }
  }
}

/** An inline formula: a click opens a one-line TeX field; a blank source removes the formula. */
class MathInlineView extends FormulaView {
  constructor(props: NodeViewRendererProps) {
    super(props, false);
    if (this.latex.trim() === "" && props.editor.isFocused) {
      this.editing = true;
      this.showField(true);
    } else {
      this.showTypeset();
    }
  }

  protected createDom(): HTMLElement {
    return element(
      "span",
      { "data-type": "math-inline", contenteditable: "false" },
      "rich-input-math-inline rounded px-0.5",
    );
  }

  protected showTypeset(): void {
    const control = element(
      "button",
      { type: "button", "data-formula-control": "", title: "点击或按回车编辑公式" },
      `cursor-pointer rounded bg-transparent p-0 ${FOCUS_RING}`,
    );
    control.addEventListener("click", () => this.open());
    this.dom.replaceChildren(control);
    this.typesetInto(control);
  }

  protected showField(focus: boolean): void {
    const field = element(
      "input",
      {
        "data-formula-control": "",
        placeholder: "LaTeX...",
        "aria-label": "LaTeX 公式",
        spellcheck: "false",
      },
      `rounded border border-input bg-background px-1 font-mono text-sm ${FOCUS_RING}`,
    );
    field.value = this.draft;
    field.size = Math.max(4, this.draft.length);
    field.addEventListener("input", () => {
      this.draft = field.value;
      field.size = Math.max(4, this.draft.length);
    });
    field.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === "Escape") {
        event.preventDefault();
        this.finish(true);
      }
    });
    field.addEventListener("blur", () => this.finish(false));
    this.dom.replaceChildren(field);
    if (focus) queueMicrotask(() => field.focus());
  }

  private finish(returnToText: boolean): void {
    if (!this.editing) return;
    this.editing = false;
    const pos = this.pos();
    const after = pos === null ? null : pos + this.node.nodeSize;
    if (this.draft.trim() === "") {
      this.deleteNode();
      if (returnToText) this.props.editor.commands.focus();
      return;
    }
    if (this.draft !== this.latex) this.setLatex(this.draft);
    else this.showTypeset();
    if (returnToText && after !== null) this.props.editor.chain().focus().setTextSelection(after).run();
  }
}

/** The editor leaves keys and pointer events in a formula's own controls to them. */
export function isFormulaControlEvent(event: Event): boolean {
  if (!(event.target instanceof Element) || event.target.closest("[data-formula-control]") === null)
    return false;
  return !event.type.startsWith("drag") && event.type !== "drop";
}

export const mathBlockView: NodeViewRenderer = (props) => new MathBlockView(props);
export const mathInlineView: NodeViewRenderer = (props) => new MathInlineView(props);
