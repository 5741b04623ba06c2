/// <reference types="node" />
// Pasted text as the paste area holds it, for the tests: one paragraph per line.
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { JSONContent } from "@/lib/records";

const repoRoot = fileURLToPath(new URL("../../../../", import.meta.url));

/** The shared sample papers live beside the repository. */
export function samplePath(name: string): string {
  return join(repoRoot, "..", "shared", "samples", name);
}

/** One paragraph per line; an empty line is an empty paragraph. */
export function textDocument(lines: readonly string[]): JSONContent {
  return {
    type: "doc",
    content: lines.map((line) =>
      line === "" ? { type: "paragraph" } : { type: "paragraph", content: [{ type: "text", text: line }] },
    ),
  };
}

export function sampleDocument(text: string): JSONContent {
  return textDocument(text.replace(/\r?\n$/, "").split(/\r?\n/));
}
