// Loads the Pi engine on first use (importing it takes most of a second) and holds its
// credential store and model registry, both rooted in Pi's configuration folder.
import { join } from "node:path";
import { runtimePaths } from "../state/paths";
import { ensurePrivateDirSync } from "../state/private-files";
import type { Engine } from "./types";

let loading: Promise<Engine> | undefined;

/** Whether anything has asked for the engine in this process (it may still be loading). */
export const engineRequested = (): boolean => loading !== undefined;

export function loadEngine(): Promise<Engine> {
  loading ??= (async () => {
    const paths = runtimePaths();
    ensurePrivateDirSync(paths.configDir);
    const [ai, agentCore, coding] = await Promise.all([
      import("@mariozechner/pi-ai"),
      import("@mariozechner/pi-agent-core"),
      import("./coding-core"),
    ]);
    const auth = coding.AuthStorage.create(join(paths.configDir, "auth.json"));
    const registry = coding.ModelRegistry.create(auth, join(paths.configDir, "models.json"));
    const modelsError = registry.getError();
    if (modelsError) process.stderr.write(`pi: models.json: ${modelsError}\n`);
    return { ai, agentCore, auth, registry, version: coding.VERSION };
  })();
  loading.catch(() => {
    loading = undefined;
  });
  return loading;
}
