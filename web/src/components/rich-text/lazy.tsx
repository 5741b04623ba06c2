// The rich-text views for screens to embed: each loads its code (KaTeX, the Markdown reader, the
// highlighter) in a chunk of its own the first time it is shown, never with the main script.
import { lazy, Suspense } from "react";
import type { ContentViewerProps } from "./content-viewer";
import type { MarkdownViewProps } from "./markdown-view";

const ContentViewerChunk = lazy(() => import("./content-viewer"));
const MarkdownViewChunk = lazy(() => import("./markdown-view"));

export type { ContentViewerProps, MarkdownViewProps };

export function LazyContentViewer(props: ContentViewerProps) {
  return (
    <Suspense fallback={null}>
      <ContentViewerChunk {...props} />
    </Suspense>
  );
}

export function LazyMarkdownView(props: MarkdownViewProps) {
  return (
    // Until the reader has loaded, the text itself, so a reply never shows blank.
    <Suspense fallback={<div className="prose-chat whitespace-pre-wrap">{props.text}</div>}>
      <MarkdownViewChunk {...props} />
    </Suspense>
  );
}
