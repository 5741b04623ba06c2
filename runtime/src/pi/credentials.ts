// Provider credentials in Pi's auth.json (written 0600 by Pi). A key the user pastes is kept and
// used as that literal text: the runtime never hands a stored API key to Pi's resolver, which
// would run a value beginning with "!" as a shell command or replace an environment variable's
// name by that variable's value.
import { chmod } from "node:fs/promises";
import { join } from "node:path";
import type { CredentialType } from "@varnel/protocol";
import { runtimePaths } from "../state/paths";
import type { Engine } from "./types";

export type { CredentialType };

export function storedCredentialType(engine: Engine, provider: string): CredentialType | undefined {
  const credential = engine.auth.get(provider);
  return credential?.type;
}

export async function storeApiKey(engine: Engine, provider: string, key: string): Promise<void> {
  engine.auth.set(provider, { type: "api_key", key });
  await chmod(join(runtimePaths().configDir, "auth.json"), 0o600);
}

export function clearCredential(engine: Engine, provider: string): boolean {
  engine.auth.reload();
  if (!engine.auth.has(provider)) return false;
  engine.auth.remove(provider);
  return true;
}

/** The key to send for a provider: a stored API key exactly as stored, or a fresh OAuth token. */
export async function requestKey(engine: Engine, provider: string): Promise<string | undefined> {
  const credential = engine.auth.get(provider);
  if (!credential) return undefined;
  if (credential.type === "api_key") return credential.key;
  try {
    return await engine.auth.getApiKey(provider, { includeFallback: false });
  } catch (error) {
    process.stderr.write(`pi: refreshing the ${provider} sign-in failed: ${(error as Error).message}\n`);
    return undefined;
  }
}
