// @vitest-environment node
/// <reference types="node" />
// The folders of ai/ import each other one way only: a shared model lives in a folder both sides use,
// never in one of them. This reads every import inside ai/ and fails on a cycle between folders.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";

const ai = dirname(new URL(import.meta.url).pathname);
const src = dirname(ai);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The folder of ai/ a file belongs to ("chat", "skills/run", …), or null outside ai/. */
function folderOf(file: string): string | null {
  const inside = relative(ai, dirname(file));
  return inside.startsWith("..") ? null : inside.split(sep).join("/") || ".";
}

function folderGraph(): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const file of sourceFiles(ai)) {
    const from = folderOf(file);
    if (from === null) continue;
    const text = readFileSync(file, "utf8");
    for (const match of text.matchAll(/(?:from|import\()\s*["']([^"']+)["']/g)) {
      const specifier = match[1] ?? "";
      const target = specifier.startsWith("@/")
        ? join(src, specifier.slice(2))
        : specifier.startsWith(".")
          ? resolve(dirname(file), specifier)
          : null;
      const to = target === null ? null : folderOf(`${target}.ts`);
      if (to === null || to === from) continue;
      graph.set(from, (graph.get(from) ?? new Set()).add(to));
    }
  }
  return graph;
}

/** One cycle as "a → b → a", or null. */
function findCycle(graph: Map<string, Set<string>>): string | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string): string | null => {
    if (state.get(node) === "done") return null;
    if (state.get(node) === "open") return [...path.slice(path.indexOf(node)), node].join(" → ");
    state.set(node, "open");
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      const found = visit(next);
      if (found) return found;
    }
    path.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of graph.keys()) {
    const found = visit(node);
    if (found) return found;
  }
  return null;
}

describe("the folders of ai/", () => {
  it("finds a cycle when there is one", () => {
    const graph = new Map([
      ["chat", new Set(["proposals"])],
      ["proposals", new Set(["drafts"])],
      ["drafts", new Set(["chat"])],
    ]);
    expect(findCycle(graph)).toBe("chat → proposals → drafts → chat");
  });

  it("import each other without a cycle", () => {
    const graph = folderGraph();
    expect(graph.get("chat")?.has("transcript")).toBe(true);
    expect(findCycle(graph)).toBeNull();
  });
});
