// Which tools the model may call, kept across restarts in our state folder.
import { join } from "node:path";
import { runtimePaths } from "../state/paths";
import { readJsonFile, writeJsonFile } from "../state/private-files";

type Switches = { disabled: string[] };
const path = () => join(runtimePaths().stateDir, "tools.json");

export async function disabledTools(): Promise<Set<string>> {
  const stored = await readJsonFile<Switches>(path());
  return new Set(
    Array.isArray(stored?.disabled) ? stored.disabled.filter((name) => typeof name === "string") : [],
  );
}

export async function setToolSwitch(name: string, enabled: boolean): Promise<void> {
  const disabled = await disabledTools();
  if (enabled) disabled.delete(name);
  else disabled.add(name);
  await writeJsonFile(path(), { disabled: [...disabled].sort() });
}
