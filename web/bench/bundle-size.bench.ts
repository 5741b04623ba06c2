// Sizes of the built interface (web/dist, after `pnpm --filter @varnel/web build`): what the page loads
// first, and each bank and paper screen: its own chunk, and everything it loads beyond the first load.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { describe, it } from "vitest";

// Another build's output with VARNEL_WEB_DIST, as the e2e tests take it.
const dist = process.env.VARNEL_WEB_DIST
  ? `${process.env.VARNEL_WEB_DIST}/`
  : new URL("../dist/", import.meta.url).pathname;
const assets = join(dist, "assets");

/** Screens by the name their chunk is given after its module. */
const SCREENS: [string, string][] = [
  ["question list", "list-page"],
  ["categories", "categories-page"],
  ["question editor screens", "editor-screens"],
  ["question editor", "question-editor"],
  ["paper list", "paper-list-page"],
  ["paper view", "paper-view-page"],
  ["paper composer", "composer-page"],
  ["paper import", "import-page"],
  ["Word export", "deliver"],
  ["Word export formulas", "latex-to-omml"],
  ["paper analysis", "analysis-panel"],
  ["paper analysis charts", "chart-render"],
  ["chart library (ECharts)", "charts"],
  ["analysis Word export", "export-word"],
  ["analysis Excel export", "export-excel"],
  ["dashboard overview chart", "overview-chart-render"],
];

type Size = { raw: number; gzip: number };
const sizes = new Map<string, Size>();

function sizeOf(file: string): Size {
  let size = sizes.get(file);
  if (!size) {
    const bytes = readFileSync(join(assets, file));
    size = { raw: bytes.length, gzip: gzipSync(bytes).length };
    sizes.set(file, size);
  }
  return size;
}

const total = (files: Iterable<string>): Size =>
  [...files].reduce((sum, f) => ({ raw: sum.raw + sizeOf(f).raw, gzip: sum.gzip + sizeOf(f).gzip }), {
    raw: 0,
    gzip: 0,
  });

const kib = (size: Size) =>
  `${(size.raw / 1024).toFixed(1)} KiB raw, ${(size.gzip / 1024).toFixed(1)} KiB gzip`;

/** The chunks a chunk imports statically (they load with it), transitively, itself included. */
function staticClosure(file: string, seen = new Set<string>()): Set<string> {
  if (seen.has(file)) return seen;
  seen.add(file);
  const code = readFileSync(join(assets, file), "utf8");
  for (const match of code.matchAll(/(?:from|import)\s*["']\.\/([^"']+\.js)["']/g))
    if (match[1]) staticClosure(match[1], seen);
  return seen;
}

describe("bundle sizes", () => {
  it("main script and screen chunks", () => {
    if (!existsSync(join(dist, "index.html"))) {
      console.log(`bundle sizes: skipped, ${dist} has no build (run \`pnpm --filter @varnel/web build\`)`);
      return;
    }
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const scripts = [...html.matchAll(/<script[^>]*type="module"[^>]*src="\/assets\/([^"]+)"/g)].flatMap(
      (m) => (m[1] ? [m[1]] : []),
    );
    if (scripts.length === 0) throw new Error("index.html names no module script");
    const linked = [...html.matchAll(/href="\/assets\/([^"]+\.(?:js|css))"/g)].flatMap((m) =>
      m[1] ? [m[1]] : [],
    );
    const firstLoad = new Set([...scripts.flatMap((script) => [...staticClosure(script)]), ...linked]);
    for (const script of scripts) console.log(`page script ${script}: ${kib(sizeOf(script))}`);
    console.log(
      `first load (page scripts, their static imports, stylesheet; ${firstLoad.size} files): ${kib(total(firstLoad))}`,
    );

    const files = readdirSync(assets).filter((f) => f.endsWith(".js"));
    for (const [name, stem] of SCREENS) {
      const chunk = files.find((f) => new RegExp(`^${stem}-[\\w-]{8}\\.js$`).test(f));
      if (!chunk) {
        console.log(`${name} chunk (${stem}): not in this build`);
        continue;
      }
      const beyond = [...staticClosure(chunk)].filter((f) => !firstLoad.has(f));
      console.log(
        `${name} chunk ${chunk}: ${kib(sizeOf(chunk))}; with its static imports not in the first load (${beyond.length} files) ${kib(total(beyond))}`,
      );
    }
  });
});
