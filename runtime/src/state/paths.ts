// Where the runtime keeps things: Pi's configuration folder (from VARNEL_PI_CONFIG_DIR, else the
// same default folder the desktop host uses; never the user's own ~/.pi), its
// "sessions" sub-folder for conversations, and our own "varnel" sub-folder for projects, tool
// switches and the temporary working folder.
import { homedir } from "node:os";
import { isAbsolute, join, resolve } from "node:path";

export type RuntimePaths = {
  configDir: string;
  sessionDir: string;
  stateDir: string;
  tempWorkDir: string;
};

/** The desktop host's default: the per-user data folder of com.varnel.desktop, then "pi". */
function defaultConfigDir(env: NodeJS.ProcessEnv): string {
  const xdg = env.XDG_DATA_HOME?.trim();
  const base = xdg && isAbsolute(xdg) ? xdg : join(env.HOME?.trim() || homedir(), ".local", "share");
  return join(base, "com.varnel.desktop", "pi");
}

export function resolvePaths(env: NodeJS.ProcessEnv = process.env): RuntimePaths {
  const configDir = resolve(env.VARNEL_PI_CONFIG_DIR?.trim() || defaultConfigDir(env));
  const stateDir = join(configDir, "varnel");
  return {
    configDir,
    sessionDir: join(configDir, "sessions"),
    stateDir,
    tempWorkDir: join(stateDir, "workspace"),
  };
}

let current: RuntimePaths | undefined;

/** The paths of this process; Pi reads its folder from PI_CODING_AGENT_DIR, set here to match. */
export function runtimePaths(): RuntimePaths {
  if (!current) {
    current = resolvePaths();
    process.env.PI_CODING_AGENT_DIR = current.configDir;
  }
  return current;
}
