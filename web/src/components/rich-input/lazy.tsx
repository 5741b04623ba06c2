// The rich input for screens to embed: the editor (TipTap, KaTeX) loads in a chunk of its own the
// first time an input is shown, never with the main script.
import { lazy, Suspense } from "react";
import type { RichInputProps } from "./rich-input";

const RichInputChunk = lazy(() => import("./rich-input"));

export type { RichInputProps };

export function LazyRichInput(props: RichInputProps) {
  return (
    <Suspense
      fallback={<div className="min-h-28 rounded-md border border-input bg-muted/30" aria-busy="true" />}
    >
      <RichInputChunk {...props} />
    </Suspense>
  );
}
