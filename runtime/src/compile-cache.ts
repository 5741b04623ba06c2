// Node 22.1 and later keep the compiled code of loaded modules on disk, so a later start skips
// most of the parse and compile of the runtime and, once loaded, the engine. Older Node lacks
// the call and starts as before.
import nodeModule from "node:module";

const withCache = nodeModule as typeof nodeModule & { enableCompileCache?: () => unknown };
try {
  withCache.enableCompileCache?.();
} catch {
  // A cache folder that cannot be made only costs the speed-up.
}
