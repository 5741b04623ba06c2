// Where the runtime keeps things: Pi's configuration folder (from VARNEL_PI_CONFIG_DIR), its
// "sessions" sub-folder for conversations, and our own "varnel" sub-folder for projects, tool
// switches and the temporary working folder.
import { homedir } from "node:os";
import { join, resolve } from "node:path";

export type RuntimePaths = {
  configDir: string;
  sessionDir: string;
  stateDir: string;
  tempWorkDir: string;
};

export function resolvePaths(env: NodeJS.ProcessEnv = process.env): RuntimePaths {
  const configured = env.VARNEL_PI_CONFIG_DIR?.trim() || env.PI_CODING_AGENT_DIR?.trim();
  const configDir = resolve(configured || join(homedir(), ".pi", "agent"));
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
