// Bundles the benchmark (it reuses the test fixtures, written in TypeScript) and runs it. The
// bundle sits at the same depth as the fixtures so their paths to the sidecar still hold.
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const outfile = here("../bench/.build/runtime.bench.mjs");
await build({
  entryPoints: [here("../bench/runtime.bench.ts")],
  outfile,
  bundle: true,
  platform: "node",
  format: "esm",
  target: "node20",
  logLevel: "warning",
});
await import(outfile);
