// Bundles the benchmark (it reuses the test fixtures, written in TypeScript) and runs it against
// the built runtime.
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const outfile = here("../node_modules/.cache/varnel-bench/runtime.bench.mjs");
process.env.VARNEL_SIDECAR_ENTRY ??= here("../../resources/sidecar/index.mjs");
await build({
  entryPoints: [here("../tests/runtime.bench.ts")],
  outfile,
  bundle: true,
  platform: "node",
  format: "esm",
  target: "node20",
  logLevel: "warning",
});
await import(outfile);
