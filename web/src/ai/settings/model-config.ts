// Which provider and model the model configuration block selects, and the texts of its options.
import type { HostStatus, ModelInfo, ProviderInfo, ProviderList, RuntimeStatus } from "@/lib/ai";

/** The selection stays; else the first configured provider, the default one, the first taking an API key. */
export function chooseProvider(selected: string | null, list: ProviderList): string | null {
  if (selected) return selected;
  return (
    list.providers.find((p) => p.configured)?.id ??
    list.defaultProvider ??
    list.providers.find((p) => p.apiKey)?.id ??
    null
  );
}

/** The selection stays when listed; else the default model of the default provider, else the first. */
export function chooseModel(
  selected: string | null,
  models: readonly ModelInfo[],
  provider: string | null,
  list: Pick<ProviderList, "defaultProvider" | "defaultModel">,
): string | null {
  if (selected && models.some((m) => m.id === selected)) return selected;
  const fallback = list.defaultModel;
  if (provider && provider === list.defaultProvider && fallback && models.some((m) => m.id === fallback))
    return fallback;
  return models[0]?.id ?? null;
}

export function providerOptionLabel(provider: ProviderInfo): string {
  return `${provider.name}${provider.configured ? " · 已配置" : ""}${provider.apiKey ? "" : "（需 OAuth 登录）"}`;
}

export function modelOptionLabel(model: ModelInfo): string {
  const reasoning = model.reasoning ? " · 推理" : "";
  const context =
    model.contextWindow !== undefined && model.contextWindow > 0
      ? ` · ${Math.round(model.contextWindow / 1000)}k`
      : "";
  return `${model.name}${reasoning}${context}`;
}

export function credentialStatus(provider: ProviderInfo | undefined): string {
  if (!provider) return "先选择服务商";
  if (!provider.configured) return "当前状态：未配置";
  return provider.credentialType === "oauth" ? "当前状态：已配置（OAuth）" : "当前状态：已配置（API key）";
}

export function currentDefaultText(list: Pick<ProviderList, "defaultProvider" | "defaultModel">): string {
  const { defaultProvider, defaultModel } = list;
  if (defaultProvider && defaultModel) return `${defaultProvider}/${defaultModel}`;
  return defaultProvider || defaultModel || "未设置（将使用 Pi 的第一个可用模型）";
}

/** The provider's name in messages, or its id when it is not listed. */
export function providerName(list: ProviderList | null, id: string): string {
  return list?.providers.find((p) => p.id === id)?.name ?? id;
}

// Rows of the runtime and local data sections.

export function modelRowText(status: RuntimeStatus | null): string {
  if (!status?.configured) return "未配置。在下方「模型配置」中选择服务商并填入 API key。";
  const count = status.models.length;
  return `${status.model ?? "—"}${count > 1 ? `（共 ${count} 个可选）` : ""}`;
}

export function processRowText(host: HostStatus | null): string {
  if (!host?.running) return "未启动（首次请求时自动启动）";
  return `运行中（PID ${host.pid ?? "—"}）`;
}

const NODE_SOURCE_LABELS = { bundled: "应用内置", system: "系统安装", override: "环境变量" } as const;

export function nodeRowText(host: HostStatus | null): string {
  const version = host?.node_version ?? "—";
  const source = host?.node_source ? NODE_SOURCE_LABELS[host.node_source] : undefined;
  if (source) return `${version} · ${source}`;
  return host?.running ? version : `${version}（启动后显示）`;
}

export function configDirText(status: RuntimeStatus | null, host: HostStatus | null): string {
  return status?.configDir || host?.pi_config_dir || "—";
}
