// A handle beside the block under the pointer, to drag that block elsewhere in the input; while a
// drag nears the edge of the scrolling area, the area scrolls.
import { Extension } from "@tiptap/core";
import { NodeSelection, Plugin, PluginKey } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";

export const DRAG_HANDLE_WIDTH = 20;
export const AUTO_SCROLL_EDGE = 100;
const MAX_SCROLL_STEP = 20;

/** How far to scroll for a drag at `y` in a visible band [top, bottom]: up is negative, 0 away from the edges. */
export function autoScrollStep(y: number, top: number, bottom: number): number {
  const edge = Math.min(AUTO_SCROLL_EDGE, (bottom - top) / 2);
  if (edge <= 0) return 0;
  if (y < top + edge) return -Math.ceil((MAX_SCROLL_STEP * Math.min(edge, top + edge - y)) / edge);
  if (y > bottom - edge) return Math.ceil((MAX_SCROLL_STEP * Math.min(edge, y - (bottom - edge))) / edge);
  return 0;
}

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if ((overflowY === "auto" || overflowY === "scroll") && node.scrollHeight > node.clientHeight)
      return node;
  }
  return null;
}

function autoScroll(view: EditorView, clientY: number): void {
  const area = scrollParent(view.dom);
  if (area) {
    const box = area.getBoundingClientRect();
    const step = autoScrollStep(clientY, box.top, box.bottom);
    if (step !== 0) area.scrollBy(0, step);
    return;
  }
  const step = autoScrollStep(clientY, 0, window.innerHeight);
  if (step !== 0) window.scrollBy(0, step);
}

type HoveredBlock = { pos: number; dom: HTMLElement };

/** The top-level block whose box spans the pointer's height. */
function blockAt(view: EditorView, clientY: number): HoveredBlock | null {
  let pos = 0;
  for (let index = 0; index < view.state.doc.childCount; index += 1) {
    const dom = view.nodeDOM(pos);
    if (dom instanceof HTMLElement) {
      const box = dom.getBoundingClientRect();
      if (clientY >= box.top && clientY <= box.bottom) return { pos, dom };
    }
    pos += view.state.doc.child(index).nodeSize;
  }
  return null;
}

function dragHandlePlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("blockDragHandle"),
    view(view) {
      const frame = view.dom.parentElement;
      const handle = document.createElement("div");
      handle.className = "rich-input-drag-handle";
      handle.draggable = true;
      handle.title = "拖动以移动";
      handle.setAttribute("aria-hidden", "true");
      handle.setAttribute("data-drag-handle", "");
      handle.style.width = `${DRAG_HANDLE_WIDTH}px`;
      handle.textContent = "⠿";
      handle.hidden = true;
      let hovered: HoveredBlock | null = null;

      if (frame) {
        if (getComputedStyle(frame).position === "static") frame.style.position = "relative";
        frame.append(handle);
      }

      const show = (block: HoveredBlock | null) => {
        hovered = block;
        if (!block || !frame) {
          handle.hidden = true;
          return;
        }
        const frameBox = frame.getBoundingClientRect();
        const box = block.dom.getBoundingClientRect();
        handle.style.top = `${box.top - frameBox.top}px`;
        handle.style.height = `${Math.min(box.height, 28)}px`;
        handle.hidden = false;
      };

      const onMove = (event: MouseEvent) => {
        if (event.target === handle || !view.editable) return;
        show(blockAt(view, event.clientY));
      };
      const onLeave = (event: MouseEvent) => {
        if (event.relatedTarget instanceof Node && frame?.contains(event.relatedTarget)) return;
        show(null);
      };
      const onDragStart = (event: DragEvent) => {
        if (!hovered || !event.dataTransfer) return;
        const selection = NodeSelection.create(view.state.doc, hovered.pos);
        view.dispatch(view.state.tr.setSelection(selection));
        const slice = selection.content();
        const { dom, text } = view.serializeForClipboard(slice);
        event.dataTransfer.clearData();
        event.dataTransfer.setData("text/html", dom.innerHTML);
        event.dataTransfer.setData("text/plain", text);
        event.dataTransfer.effectAllowed = "copyMove";
        event.dataTransfer.setDragImage(hovered.dom, 0, 0);
        view.dragging = { slice, move: true };
      };
      const onDragEnd = () => {
        // The view reads `dragging` in its own drop handler; clear it only after that has run.
        setTimeout(() => {
          view.dragging = null;
        }, 50);
        show(null);
      };

      frame?.addEventListener("mousemove", onMove);
      frame?.addEventListener("mouseleave", onLeave);
      handle.addEventListener("dragstart", onDragStart);
      handle.addEventListener("dragend", onDragEnd);
      return {
        update() {
          if (hovered && !hovered.dom.isConnected) show(null);
        },
        destroy() {
          frame?.removeEventListener("mousemove", onMove);
          frame?.removeEventListener("mouseleave", onLeave);
          handle.remove();
        },
      };
    },
    props: {
      handleDOMEvents: {
        dragover(view, event) {
          autoScroll(view, event.clientY);
          return false;
        },
      },
    },
  });
}

export const BlockDragHandle = Extension.create({
  name: "blockDragHandle",
  addProseMirrorPlugins() {
    return [dragHandlePlugin()];
  },
});
