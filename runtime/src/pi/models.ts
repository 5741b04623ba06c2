// The model catalogue: Pi's built-in and models.json models, plus model ids fetched from a
// provider's own list, the default model in Pi's settings.json, and which models are usable
// (their provider has a stored credential).
import { chmod } from "node:fs/promises";
import { join } from "node:path";
import type { ModelInfo } from "@varnel/protocol";
import { runtimePaths } from "../state/paths";
import { readJsonFile, writeJsonFile } from "../state/private-files";
import { requestKey, storedCredentialType } from "./credentials";
import type { AnyModel, Engine } from "./types";

export type { ModelInfo };

/** Providers that sign in with OAuth only and take no API key. */
const OAUTH_ONLY = new Set(["github-copilot", "openai-codex", "google-gemini-cli", "google-antigravity"]);

export const modelLabel = (model: AnyModel): string => `${model.provider}/${model.id}`;

type FetchedCatalogue = Record<string, { fetchedAt: number; ids: string[] }>;

const cataloguePath = () => join(runtimePaths().stateDir, "model-catalogue.json");

async function fetchedCatalogue(): Promise<FetchedCatalogue> {
  return (await readJsonFile<FetchedCatalogue>(cataloguePath())) ?? {};
}

/**
 * A model the provider lists but the engine does not know. Only how to reach the provider is
 * taken from a known model of the same provider; price, context window, output limit and
 * reasoning stay unknown (zero, false) rather than borrowed from a different model, so no
 * reasoning options or output limit are sent for it.
 */
function unlistedModel(template: AnyModel, id: string): AnyModel {
  return {
    id,
    name: id,
    api: template.api,
    provider: template.provider,
    baseUrl: template.baseUrl,
    ...(template.headers ? { headers: template.headers } : {}),
    ...(template.compat ? { compat: template.compat } : {}),
    reasoning: false,
    input: ["text"],
    cost: { input: 0, output: 0, cacheRead: 0, cacheWrite: 0 },
    contextWindow: 0,
    maxTokens: 0,
  };
}

/** Whether the engine knows the model's price (ids only the provider lists have none). */
export const priceKnown = (engine: Engine, model: AnyModel): boolean =>
  engine.registry.find(model.provider, model.id) !== undefined;

/** Every model of a provider: the registry's, then ids from the provider's own list. */
export async function providerModels(engine: Engine, provider: string): Promise<AnyModel[]> {
  const known = engine.registry.getAll().filter((model) => model.provider === provider);
  const template = known[0];
  const fetched = (await fetchedCatalogue())[provider]?.ids ?? [];
  if (!template) return known;
  const extra = fetched
    .filter((id, index) => fetched.indexOf(id) === index && !known.some((model) => model.id === id))
    .map((id) => unlistedModel(template, id));
  return [...known, ...extra];
}

export function providerIds(engine: Engine): string[] {
  const ids: string[] = [];
  for (const model of engine.registry.getAll()) if (!ids.includes(model.provider)) ids.push(model.provider);
  return ids;
}

export const acceptsApiKey = (provider: string): boolean => !OAUTH_ONLY.has(provider);

/** What the interface shows of a model; an unknown context window is left out. */
export const toModelInfo = (model: AnyModel): ModelInfo => ({
  id: model.id,
  name: model.name,
  reasoning: model.reasoning,
  ...(model.contextWindow > 0 ? { contextWindow: model.contextWindow } : {}),
});

type PiSettings = { defaultProvider?: string; defaultModel?: string } & Record<string, unknown>;
const settingsPath = () => join(runtimePaths().configDir, "settings.json");

export async function readDefaults(): Promise<{ provider: string | null; model: string | null }> {
  const settings = (await readJsonFile<PiSettings>(settingsPath())) ?? {};
  return {
    provider: typeof settings.defaultProvider === "string" ? settings.defaultProvider : null,
    model: typeof settings.defaultModel === "string" ? settings.defaultModel : null,
  };
}

export async function writeDefaults(provider: string, model: string): Promise<void> {
  const settings = (await readJsonFile<PiSettings>(settingsPath())) ?? {};
  await writeJsonFile(settingsPath(), { ...settings, defaultProvider: provider, defaultModel: model });
  await chmod(settingsPath(), 0o600);
}

/** Models whose provider has a stored credential, default provider first. */
export async function availableModels(engine: Engine): Promise<AnyModel[]> {
  engine.auth.reload();
  const defaults = await readDefaults();
  const providers = providerIds(engine).filter((provider) => storedCredentialType(engine, provider));
  providers.sort((a, b) => Number(b === defaults.provider) - Number(a === defaults.provider));
  const models: AnyModel[] = [];
  for (const provider of providers) models.push(...(await providerModels(engine, provider)));
  return models;
}

/** The model a new chat uses: the stored default when usable, else the first usable model. */
export async function defaultModel(engine: Engine): Promise<AnyModel | undefined> {
  const available = await availableModels(engine);
  const defaults = await readDefaults();
  return (
    available.find((model) => model.provider === defaults.provider && model.id === defaults.model) ??
    available[0]
  );
}

/** A usable model by its label "provider/id". */
export async function findUsableModel(engine: Engine, label: string): Promise<AnyModel | undefined> {
  return (await availableModels(engine)).find((model) => modelLabel(model) === label);
}

const OPENAI_COMPATIBLE = new Set(["openai-completions", "openai-responses"]);

/**
 * Fetches a provider's own model list (GET {baseUrl}/models for OpenAI-compatible providers)
 * and caches its ids; answers the catalogue, with `error` when the fetch failed.
 */
export async function refreshProviderModels(
  engine: Engine,
  provider: string,
  fetchImpl: typeof fetch = fetch,
): Promise<{ models: ModelInfo[]; error?: string }> {
  const known = engine.registry.getAll().filter((model) => model.provider === provider);
  const template = known[0];
  const cached = async () => (await providerModels(engine, provider)).map(toModelInfo);
  if (!template) return { models: [], error: `未知的服务商：${provider}` };
  if (!OPENAI_COMPATIBLE.has(template.api)) {
    return { models: await cached(), error: "该服务商没有可拉取的模型目录，显示内置目录。" };
  }
  const key = await requestKey(engine, provider);
  if (!key) return { models: await cached(), error: "尚未保存该服务商的凭据。" };
  try {
    const base = template.baseUrl.replace(/\/+$/, "");
    const response = await fetchImpl(`${base}/models`, {
      headers: { authorization: `Bearer ${key}`, accept: "application/json" },
      signal: AbortSignal.timeout(15_000),
    });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const body = (await response.json()) as { data?: Array<{ id?: unknown }> };
    const ids = (body.data ?? [])
      .map((entry) => entry.id)
      .filter((id): id is string => typeof id === "string");
    if (ids.length === 0) throw new Error("服务商返回的模型列表为空");
    const catalogue = await fetchedCatalogue();
    catalogue[provider] = { fetchedAt: Date.now(), ids };
    await writeJsonFile(cataloguePath(), catalogue);
    // The same list listModels answers from now on.
    return { models: await cached() };
  } catch (error) {
    return { models: await cached(), error: (error as Error).message };
  }
}
