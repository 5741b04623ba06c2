// A long document from outside goes into the editor in slices of blocks, with the browser free to
// run between them: building and drawing a Word paper's 1,400 blocks in one go holds the page for
// a fifth of a second. The slices make one undo step, as a single replacement would.
import type { Editor } from "@tiptap/core";
import { closeHistory } from "@tiptap/pm/history";
import { Fragment, type Node as ProseMirrorNode } from "@tiptap/pm/model";
import type { JSONContent } from "@/lib/records/content";

/** Below this many blocks a document goes in at once. */
export const SLICED_FILL_BLOCKS = 200;
/** The time one slice may take, building and drawing its blocks, before the browser gets its turn. */
const SLICE_BUDGET_MS = 12;
/** The first slice's size in blocks; later ones are sized by what the slices before them cost. */
const FIRST_SLICE_BLOCKS = 12;
const MIN_SLICE_BLOCKS = 10;
/** New blocks are laid out in the frame after their slice: that cost is not counted, so it is capped. */
const MAX_SLICE_BLOCKS = 60;

export type SlicedFill = {
  /** Settles once the whole document is in, or the fill was stopped. */
  done: Promise<void>;
  /** Stops after the current slice; what is in stays. */
  stop(): void;
};

/** Whether a value is long enough to go in by slices. */
export function fillsBySlices(value: JSONContent | null): value is JSONContent & { content: JSONContent[] } {
  return value?.type === "doc" && (value.content?.length ?? 0) > SLICED_FILL_BLOCKS;
}

/** The browser's turn: input, layout and paint run before the next slice. */
function yieldToBrowser(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Replaces the editor's content with `value`'s blocks, a slice per turn, without an update event.
 * Every slice carries the first slice's time and touches the end of the one before, so the history
 * keeps them as one event; the first closes the event before it, so an undo takes back the fill
 * alone. A block that does not fit the schema throws before anything is changed by its slice.
 */
export function fillBySlices(editor: Editor, value: JSONContent & { content: JSONContent[] }): SlicedFill {
  let stopped = false;
  const blocks = value.content;
  const done = (async () => {
    let next = 0;
    let size = FIRST_SLICE_BLOCKS;
    let time: number | null = null;
    while (next < blocks.length && !stopped && !editor.isDestroyed) {
      const started = performance.now();
      const nodes: ProseMirrorNode[] = blocks.slice(next, next + size).map((block) => {
        const node = editor.schema.nodeFromJSON(block);
        node.check();
        return node;
      });
      next += nodes.length;
      const { state } = editor;
      const tr = state.tr;
      const fragment = Fragment.from(nodes);
      if (time === null) {
        tr.replaceWith(0, state.doc.content.size, fragment);
        closeHistory(tr);
        time = tr.time;
      } else {
        tr.insert(state.doc.content.size, fragment);
        tr.setTime(time);
      }
      tr.setMeta("preventUpdate", true);
      editor.view.dispatch(tr);
      // Drawing costs far more than building (formulas, pictures): the next slice is sized by both.
      const spent = Math.max(performance.now() - started, 1);
      size = Math.max(
        MIN_SLICE_BLOCKS,
        Math.min(MAX_SLICE_BLOCKS, size * 2, Math.round((size * SLICE_BUDGET_MS) / spent)),
      );
      if (next < blocks.length) await yieldToBrowser();
    }
  })();
  return {
    done,
    stop: () => {
      stopped = true;
    },
  };
}
