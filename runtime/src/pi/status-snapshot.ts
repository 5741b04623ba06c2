// The last `status` answer, kept beside a fingerprint of every file it was computed from (the
// credentials, settings, custom models, fetched model lists and the runtime script itself). A
// fresh runtime answers `status` from it while those files are unchanged, without loading the
// engine, which takes most of a second.
import { stat } from "node:fs/promises";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { RuntimeStatus } from "@varnel/protocol";
import { runtimePaths } from "../state/paths";
import { readJsonFile, writeJsonFile } from "../state/private-files";

type Snapshot = { fingerprint: string[]; status: RuntimeStatus };

const snapshotPath = () => join(runtimePaths().stateDir, "status-snapshot.json");

function sources(): string[] {
  const { configDir, stateDir } = runtimePaths();
  return [
    fileURLToPath(import.meta.url),
    join(configDir, "auth.json"),
    join(configDir, "settings.json"),
    join(configDir, "models.json"),
    join(stateDir, "model-catalogue.json"),
  ];
}

/** Size, change time and inode of each source; a missing file counts as its own state. */
async function fingerprint(): Promise<string[]> {
  return Promise.all(
    sources().map(async (path) => {
      try {
        const info = await stat(path, { bigint: true });
        return `${info.size}:${info.mtimeNs}:${info.ctimeNs}:${info.ino}`;
      } catch {
        return "-";
      }
    }),
  );
}

const same = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((value, index) => value === b[index]);

/** The stored answer when every source file is as it was when it was computed. */
export async function storedStatus(): Promise<RuntimeStatus | undefined> {
  const snapshot = await readJsonFile<Snapshot>(snapshotPath());
  if (!snapshot || !Array.isArray(snapshot.fingerprint) || typeof snapshot.status !== "object") {
    return undefined;
  }
  return same(snapshot.fingerprint, await fingerprint()) ? snapshot.status : undefined;
}

/**
 * Keeps a freshly computed answer. The fingerprint is taken before the computation, so a file
 * changed meanwhile leaves a stale fingerprint that the next start does not match.
 */
let lastStored = "";

export async function storeStatus(before: string[], status: RuntimeStatus): Promise<void> {
  const snapshot = JSON.stringify({ fingerprint: before, status } satisfies Snapshot);
  if (snapshot === lastStored) return;
  try {
    await writeJsonFile(snapshotPath(), JSON.parse(snapshot));
    lastStored = snapshot;
  } catch (error) {
    process.stderr.write(`runtime: cannot keep the status: ${(error as Error).message}\n`);
  }
}

/** The engine's version, put into the bundle when it is built; absent when run from the sources. */
declare const __PI_VERSION__: string | undefined;
const bundledEngineVersion = typeof __PI_VERSION__ === "string" ? __PI_VERSION__ : undefined;

/**
 * The answer while no credential has ever been stored (the credentials file does not exist):
 * no provider is usable, so no model is, whatever the other files say. A first start answers it
 * without loading the engine.
 */
export async function statusWithoutCredentials(): Promise<RuntimeStatus | undefined> {
  if (!bundledEngineVersion) return undefined;
  const { configDir, sessionDir } = runtimePaths();
  try {
    await stat(join(configDir, "auth.json"));
    return undefined;
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== "ENOENT") return undefined;
  }
  return {
    configured: false,
    model: null,
    models: [],
    configDir,
    sessionDir,
    sdkVersion: bundledEngineVersion,
  };
}

export { fingerprint as statusFingerprint };
