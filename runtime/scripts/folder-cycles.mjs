// Finds cycles between the folders of a source tree: each file's relative imports (static,
// dynamic, type-only and re-exports alike) become edges between the top-level folders under the
// root, and every strongly connected group of two or more folders is a cycle. Exits 1 when it
// finds one, printing the imports that close it.
//   node scripts/folder-cycles.mjs src [--graph]   (--graph also prints every folder's imports)
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";

const root = resolve(process.argv[2] ?? "src");
const SOURCE = /\.(ts|tsx|mts|mjs|js)$/;
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["']([^"']+)["']/g;

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "node_modules" ? [] : sourceFiles(path);
    return SOURCE.test(entry.name) && !entry.name.endsWith(".d.ts") ? [path] : [];
  });
}

/** The file a relative specifier names, trying the extensions the bundler tries. */
function resolveImport(from, specifier) {
  const base = resolve(dirname(from), specifier);
  const stem = base.replace(/\.(js|mjs)$/, "");
  const candidates = [base, `${stem}.ts`, `${stem}.tsx`, `${stem}.mts`, join(base, "index.ts")];
  return candidates.find((path) => statSync(path, { throwIfNoEntry: false })?.isFile());
}

/** The top-level folder under root ("." for files directly in it). */
const folderOf = (path) => {
  const parts = relative(root, path).split(sep);
  return parts.length > 1 ? parts[0] : ".";
};

const edges = new Map(); // folder -> Map(folder -> example import)
for (const file of sourceFiles(root)) {
  for (const [, specifier] of readFileSync(file, "utf8").matchAll(IMPORT)) {
    if (!specifier.startsWith(".")) continue;
    const target = resolveImport(file, specifier);
    if (!target?.startsWith(root + sep)) continue;
    const from = folderOf(file);
    const to = folderOf(target);
    if (from === to) continue;
    if (!edges.has(from)) edges.set(from, new Map());
    if (!edges.get(from).has(to)) edges.get(from).set(to, `${relative(root, file)} -> ${specifier}`);
  }
}

// Tarjan's strongly connected components.
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
const groups = [];
let counter = 0;
function visit(node) {
  index.set(node, counter);
  low.set(node, counter);
  counter += 1;
  stack.push(node);
  onStack.add(node);
  for (const next of edges.get(node)?.keys() ?? []) {
    if (!index.has(next)) {
      visit(next);
      low.set(node, Math.min(low.get(node), low.get(next)));
    } else if (onStack.has(next)) {
      low.set(node, Math.min(low.get(node), index.get(next)));
    }
  }
  if (low.get(node) !== index.get(node)) return;
  const group = [];
  let member;
  do {
    member = stack.pop();
    onStack.delete(member);
    group.push(member);
  } while (member !== node);
  if (group.length > 1) groups.push(group.sort());
}
const folders = new Set([...edges.keys(), ...[...edges.values()].flatMap((to) => [...to.keys()])]);
for (const folder of [...folders].sort()) if (!index.has(folder)) visit(folder);

if (process.argv.includes("--graph")) {
  for (const [from, to] of [...edges].sort()) console.log(`${from} -> ${[...to.keys()].sort().join(", ")}`);
}
const edgeCount = [...edges.values()].reduce((sum, to) => sum + to.size, 0);
if (groups.length === 0) {
  console.log(
    `${relative(process.cwd(), root) || "."}: ${folders.size} folders, ${edgeCount} folder imports, no cycle`,
  );
  process.exit(0);
}
for (const group of groups) {
  console.log(`cycle: ${group.join(" <-> ")}`);
  for (const from of group) {
    for (const [to, example] of edges.get(from) ?? []) if (group.includes(to)) console.log(`  ${example}`);
  }
}
process.exit(1);
