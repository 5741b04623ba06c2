// The formula nodes as the user sees and edits them: typeset until opened, then a TeX field with
// its source (and, for a block, a live rendering under it).
import { NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import { type KeyboardEvent, useEffect, useRef, useState } from "react";
import { FormulaPreview } from "./formula-preview";

function sourceOf(props: ReactNodeViewProps): string {
  const latex: unknown = props.node.attrs.latex;
  return typeof latex === "string" ? latex : "";
}

function useFormulaDraft(props: ReactNodeViewProps, startEditing: boolean) {
  const latex = sourceOf(props);
  const [editing, setEditingState] = useState(startEditing);
  const editingRef = useRef(editing);
  const [draft, setDraft] = useState(latex);
  const setEditing = (next: boolean) => {
    editingRef.current = next;
    setEditingState(next);
  };
  useEffect(() => {
    if (!editingRef.current) setDraft(latex);
  }, [latex]);
  return { latex, editing, editingRef, draft, setDraft, setEditing };
}

/** The position right after this node, for the cursor once editing ends. */
function positionAfter(props: ReactNodeViewProps): number | null {
  const pos = props.getPos();
  return typeof pos === "number" ? pos + props.node.nodeSize : null;
}

/** A block formula: a double click opens its TeX source; an empty one opens at once. */
export function MathBlockView(props: ReactNodeViewProps) {
  const { editor, updateAttributes, deleteNode, selected } = props;
  const formula = useFormulaDraft(props, sourceOf(props).trim() === "");
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const focusOnOpen = useRef(editor.isFocused);

  useEffect(() => {
    if (formula.editing && focusOnOpen.current) areaRef.current?.focus();
  }, [formula.editing]);

  // Editing ends only with a source: a blank formula stays open.
  const finish = (thenSelect: boolean) => {
    if (!formula.editingRef.current || formula.draft.trim() === "") return false;
    if (formula.draft !== formula.latex) updateAttributes({ latex: formula.draft });
    formula.setEditing(false);
    const pos = props.getPos();
    if (thenSelect && typeof pos === "number") editor.chain().focus().setNodeSelection(pos).run();
    return true;
  };

  const open = () => {
    focusOnOpen.current = true;
    formula.setDraft(formula.latex);
    formula.setEditing(true);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      finish(true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      finish(true);
    } else if (event.key === "Backspace" && formula.draft === "") {
      event.preventDefault();
      formula.setEditing(false);
      deleteNode();
      editor.commands.focus();
    }
  };

  return (
    <NodeViewWrapper
      className={`rich-input-math my-2 rounded-md ${selected ? "ring-2 ring-ring" : ""}`}
      data-type="math"
      contentEditable={false}
    >
      {formula.editing ? (
        <div className="space-y-2 rounded-md border border-border bg-muted/40 p-2">
          <textarea
            ref={areaRef}
            data-formula-control=""
            value={formula.draft}
            placeholder="输入 LaTeX 公式..."
            aria-label="LaTeX 公式"
            rows={2}
            spellCheck={false}
            className="block w-full resize-y rounded border border-input bg-background p-2 font-mono text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
            onChange={(event) => formula.setDraft(event.target.value)}
            onKeyDown={onKeyDown}
            onBlur={() => finish(false)}
          />
          {formula.draft.trim() !== "" && <FormulaPreview latex={formula.draft} display />}
        </div>
      ) : (
        // biome-ignore lint/a11y/useSemanticElements: a display formula is a div, which a button may not hold
        <div
          role="button"
          tabIndex={0}
          data-formula-control=""
          className="cursor-pointer overflow-x-auto rounded-md px-2 outline-none hover:bg-muted/60 focus-visible:ring-2 focus-visible:ring-ring"
          // Named by the typeset formula itself (its MathML), so the name holds the text shown.
          title="双击或按回车编辑公式"
          onDoubleClick={open}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              open();
            }
          }}
        >
          <FormulaPreview latex={formula.latex} display />
        </div>
      )}
    </NodeViewWrapper>
  );
}

/** An inline formula: a click opens a one-line TeX field; a blank source removes the formula. */
export function MathInlineView(props: ReactNodeViewProps) {
  const { editor, updateAttributes, deleteNode, selected } = props;
  const formula = useFormulaDraft(props, sourceOf(props).trim() === "" && editor.isFocused);
  const fieldRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (formula.editing) fieldRef.current?.focus();
  }, [formula.editing]);

  const open = () => {
    formula.setDraft(formula.latex);
    formula.setEditing(true);
  };

  const finish = (returnToText: boolean) => {
    if (!formula.editingRef.current) return;
    formula.setEditing(false);
    const after = positionAfter(props);
    if (formula.draft.trim() === "") {
      deleteNode();
      if (returnToText) editor.commands.focus();
      return;
    }
    if (formula.draft !== formula.latex) updateAttributes({ latex: formula.draft });
    if (returnToText && after !== null) editor.chain().focus().setTextSelection(after).run();
  };

  return (
    <NodeViewWrapper
      as="span"
      className={`rich-input-math-inline rounded px-0.5 ${selected ? "ring-2 ring-ring" : ""}`}
      data-type="math-inline"
      contentEditable={false}
    >
      {formula.editing ? (
        <input
          ref={fieldRef}
          data-formula-control=""
          value={formula.draft}
          placeholder="LaTeX..."
          aria-label="LaTeX 公式"
          size={Math.max(4, formula.draft.length)}
          spellCheck={false}
          className="rounded border border-input bg-background px-1 font-mono text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
          onChange={(event) => formula.setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === "Escape") {
              event.preventDefault();
              finish(true);
            }
          }}
          onBlur={() => finish(false)}
        />
      ) : (
        <button
          type="button"
          data-formula-control=""
          className="cursor-pointer rounded bg-transparent p-0 outline-none focus-visible:ring-2 focus-visible:ring-ring"
          title="点击或按回车编辑公式"
          onClick={open}
        >
          <FormulaPreview latex={formula.latex} display={false} />
        </button>
      )}
    </NodeViewWrapper>
  );
}

/** The editor leaves keys and pointer events in a formula's own controls to them. */
export function isFormulaControlEvent(event: Event): boolean {
  if (!(event.target instanceof Element) || event.target.closest("[data-formula-control]") === null)
    return false;
  return !event.type.startsWith("drag") && event.type !== "drop";
}
