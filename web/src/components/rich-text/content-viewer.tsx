import { useMemo } from "react";
import { cn } from "@/components/ui/cn";
import type { JSONContent } from "@/lib/records/content";
import { renderContentNode } from "./content-nodes";

export type ContentViewerProps = {
  /** The document to show; absent shows nothing. */
  doc: JSONContent | null | undefined;
  className?: string;
};

/**
 * Shows a question's rich content read-only: the editor's nodes and marks, typeset formulas and
 * images at their width. The document is compared as JSON text, so a new object holding the same
 * document renders nothing again, and the caller's object is never touched.
 */
export function ContentViewer({ doc, className }: ContentViewerProps) {
  const json = doc === null || doc === undefined ? null : JSON.stringify(doc);
  const rendered = useMemo(() => {
    if (json === null) return null;
    const copy: unknown = JSON.parse(json);
    return renderContentNode(copy, 0);
  }, [json]);
  if (rendered === null) return null;
  return (
    <div className={cn("content-viewer text-sm leading-relaxed break-words", className)}>{rendered}</div>
  );
}

export default ContentViewer;
