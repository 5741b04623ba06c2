// A picture at its stored width; while selected, a handle on its right edge resizes it.
import { NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import { type PointerEvent, useRef, useState } from "react";
import { imageWidth } from "@/components/rich-text/content-nodes";

/** The narrowest a picture can be dragged to, in pixels. */
export const MIN_IMAGE_WIDTH = 100;

/** The width after a drag: the starting width plus the pointer's travel, never under the minimum. */
export function resizedWidth(startWidth: number, travel: number): number {
  return Math.max(MIN_IMAGE_WIDTH, Math.round(startWidth + travel));
}

export function ImageView({ node, selected, updateAttributes }: ReactNodeViewProps) {
  const frameRef = useRef<HTMLSpanElement>(null);
  const [dragWidth, setDragWidth] = useState<number | null>(null);
  const src = typeof node.attrs.src === "string" ? node.attrs.src : "";
  const alt = typeof node.attrs.alt === "string" ? node.attrs.alt : "";
  const width = imageWidth(node.attrs.width);

  const startResize = (event: PointerEvent<HTMLSpanElement>) => {
    const frame = frameRef.current;
    if (!frame) return;
    event.preventDefault();
    event.stopPropagation();
    const handle = event.currentTarget;
    const startWidth = frame.getBoundingClientRect().width;
    const startX = event.clientX;
    let width = resizedWidth(startWidth, 0);
    handle.setPointerCapture(event.pointerId);
    const move = (moveEvent: globalThis.PointerEvent) => {
      width = resizedWidth(startWidth, moveEvent.clientX - startX);
      setDragWidth(width);
    };
    const end = () => {
      handle.removeEventListener("pointermove", move);
      handle.removeEventListener("pointerup", end);
      handle.removeEventListener("pointercancel", end);
      setDragWidth(null);
      updateAttributes({ width, height: "auto" });
    };
    handle.addEventListener("pointermove", move);
    handle.addEventListener("pointerup", end);
    handle.addEventListener("pointercancel", end);
  };

  return (
    <NodeViewWrapper className="rich-input-image my-2" data-type="image">
      <span
        ref={frameRef}
        className={`relative inline-block max-w-full align-top ${selected ? "ring-2 ring-ring" : ""}`}
        style={{ width: dragWidth === null ? width : `${dragWidth}px` }}
      >
        <img
          src={src}
          alt={alt}
          draggable={false}
          // At its natural width the picture sizes the frame; at a set width it fills the frame.
          className={`block h-auto rounded-md ${width === "auto" && dragWidth === null ? "max-w-full" : "w-full"}`}
        />
        {selected && (
          <span
            data-resize-handle=""
            title="拖动调整图片宽度"
            className="absolute top-1/2 -right-1.5 h-10 w-3 -translate-y-1/2 cursor-ew-resize rounded-sm border border-background bg-primary"
            onPointerDown={startResize}
          />
        )}
      </span>
    </NodeViewWrapper>
  );
}
