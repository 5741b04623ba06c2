// Bundles the runtime into resources/sidecar/index.mjs, the file the desktop host starts, with
// the lazily loaded engine in resources/sidecar/chunks/.
import { cp, readFile, rm } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const outdir = here("../../resources/sidecar");

// pi-coding-agent reads its own package.json at import time from a path next to the module,
// which no longer exists once bundled: put the fields it reads into the code instead.
const inlinePiPackageJson = {
  name: "inline-pi-package-json",
  setup(context) {
    context.onLoad({ filter: /pi-coding-agent[\\/]dist[\\/]config\.js$/ }, async (args) => {
      const source = await readFile(args.path, "utf8");
      const pkg = JSON.parse(await readFile(join(dirname(args.path), "..", "package.json"), "utf8"));
      const read = 'JSON.parse(readFileSync(getPackageJsonPath(), "utf-8"))';
      if (!source.includes(read))
        throw new Error("pi-coding-agent config.js no longer reads package.json as expected");
      const fields = JSON.stringify({ name: pkg.name, version: pkg.version, piConfig: pkg.piConfig });
      return { contents: source.replace(read, fields), loader: "js" };
    });
  },
};

// The Pi engine is imported lazily; splitting keeps it in chunks that only load when first
// needed, so the runtime answers its first requests without parsing the engine.
await rm(join(outdir, "chunks"), { recursive: true, force: true });
// pdf.js reads the character maps of CID fonts (most Chinese PDFs) from files at run time.
await cp(here("../node_modules/pdfjs-dist/cmaps"), join(outdir, "pdfjs", "cmaps"), { recursive: true });
const piVersion = JSON.parse(
  await readFile(here("../node_modules/@mariozechner/pi-coding-agent/package.json"), "utf8"),
).version;
await build({
  // Documents are parsed in a worker thread whose script sits beside index.mjs.
  entryPoints: {
    index: here("../src/index.ts"),
    "document-worker": here("../src/workspace/documents/document-worker.ts"),
  },
  outdir,
  outExtension: { ".js": ".mjs" },
  chunkNames: "chunks/[name]-[hash]",
  splitting: true,
  bundle: true,
  platform: "node",
  format: "esm",
  target: "node20",
  sourcemap: "linked",
  plugins: [inlinePiPackageJson],
  // The status of a first start names the engine's version without loading the engine.
  define: { __PI_VERSION__: JSON.stringify(piVersion) },
  // A provider SDK imports OpenTelemetry for optional tracing; it is not installed.
  alias: { "@opentelemetry/api": here("./stubs/opentelemetry-api.mjs") },
  // Some dependencies are CommonJS and call require(); give the ESM bundle one.
  banner: {
    js: "import { createRequire as __cr } from 'node:module'; const require = __cr(import.meta.url);",
  },
  logLevel: process.argv.includes("--quiet") ? "warning" : "info",
});
