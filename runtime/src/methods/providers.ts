// Methods for providers, credentials, models and the runtime status.

import type { RuntimeStatus } from "@varnel/protocol";

import { clearCredential, storeApiKey, storedCredentialType } from "../pi/credentials";
import { engineRequested, loadEngine } from "../pi/engine";
import {
  acceptsApiKey,
  availableModels,
  defaultModel,
  modelLabel,
  providerIds,
  providerModels,
  readDefaults,
  refreshProviderModels,
  toModelInfo,
  writeDefaults,
} from "../pi/models";
import {
  statusFingerprint,
  statusWithoutCredentials,
  storedStatus,
  storeStatus,
} from "../pi/status-snapshot";
import { badRequest, RuntimeError } from "../protocol/errors";
import { asParams, requireString } from "../protocol/params";
import { runtimePaths } from "../state/paths";

async function knownProvider(params: unknown) {
  const engine = await loadEngine();
  const provider = requireString(asParams(params), "provider").trim();
  if (!providerIds(engine).includes(provider)) throw badRequest(`未知的服务商：${provider}`);
  return { engine, provider };
}

export async function status(): Promise<RuntimeStatus> {
  // Before anything needed the engine, an unchanged configuration answers from the last run, and
  // one without credentials answers at once.
  if (!engineRequested()) {
    const stored = (await storedStatus()) ?? (await statusWithoutCredentials());
    if (stored) return stored;
  }
  const before = await statusFingerprint();
  const engine = await loadEngine();
  const paths = runtimePaths();
  const available = await availableModels(engine);
  const model = await defaultModel(engine);
  const answer = {
    configured: model !== undefined,
    model: model ? modelLabel(model) : null,
    models: available.map(modelLabel),
    configDir: paths.configDir,
    sessionDir: paths.sessionDir,
    sdkVersion: engine.version,
  };
  await storeStatus(before, answer);
  return answer;
}

export async function listProviders() {
  const engine = await loadEngine();
  engine.auth.reload();
  const defaults = await readDefaults();
  return {
    providers: providerIds(engine).map((id) => {
      const type = storedCredentialType(engine, id);
      return {
        id,
        name: engine.registry.getProviderDisplayName(id),
        configured: type !== undefined,
        apiKey: acceptsApiKey(id),
        credentialType: type ?? null,
      };
    }),
    defaultProvider: defaults.provider,
    defaultModel: defaults.model,
  };
}

export async function listModels(params: unknown) {
  const { engine, provider } = await knownProvider(params);
  return { models: (await providerModels(engine, provider)).map(toModelInfo) };
}

export async function refreshModels(params: unknown) {
  const { engine, provider } = await knownProvider(params);
  return refreshProviderModels(engine, provider);
}

/**
 * Stores a pasted key as the literal text typed (only surrounding white space is dropped); a key
 * beginning with "!" is refused.
 */
export async function setCredential(params: unknown) {
  const { engine, provider } = await knownProvider(params);
  if (!acceptsApiKey(provider)) throw badRequest("该服务商不支持 API key，需要 OAuth 登录。");
  const key = requireString(asParams(params), "apiKey").trim();
  if (/[\r\n]/.test(key)) throw badRequest("API key 不能包含换行");
  // No provider issues keys starting with "!", and the engine would run such a value as a shell
  // command wherever it resolves the key itself.
  if (key.startsWith("!")) throw badRequest("API key 不能以「!」开头，请检查粘贴的内容是否正确。");
  await storeApiKey(engine, provider, key);
  return { available: (await providerModels(engine, provider)).map(toModelInfo) };
}

export async function clearProviderCredential(params: unknown) {
  const { engine, provider } = await knownProvider(params);
  return { cleared: clearCredential(engine, provider) };
}

export async function setDefaultModel(params: unknown) {
  const { engine, provider } = await knownProvider(params);
  const model = requireString(asParams(params), "model").trim();
  const models = await providerModels(engine, provider);
  if (!models.some((candidate) => candidate.id === model)) {
    throw new RuntimeError("bad_request", `服务商 ${provider} 没有模型 ${model}`);
  }
  await writeDefaults(provider, model);
  return { provider, model };
}
