// The model configuration block of the AI tab: provider, API key, default model. The key lives only
// in this form's state and is emptied after every save attempt.
import { type FormEvent, useCallback, useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { Tooltip } from "@/components/ui/tooltip";
import {
  clearCredential,
  describeAiFailure,
  listModels,
  listProviders,
  type ModelInfo,
  type ProviderList,
  refreshModels,
  setCredential,
  setDefaultModel,
} from "@/lib/ai";
import {
  chooseModel,
  chooseProvider,
  credentialStatus,
  currentDefaultText,
  modelOptionLabel,
  providerName,
  providerOptionLabel,
} from "./model-config";

type Message = { tone: "ok" | "info" | "error"; text: string };

export function ModelConfigBlock({ detecting, onChanged }: { detecting: boolean; onChanged: () => void }) {
  const [list, setList] = useState<ProviderList | null>(null);
  const [loading, setLoading] = useState(true);
  const [provider, setProvider] = useState<string | null>(null);
  const [models, setModels] = useState<ModelInfo[]>([]);
  const [model, setModel] = useState<string | null>(null);
  const [apiKey, setApiKey] = useState("");
  const [busy, setBusy] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  // The provider whose models are wanted now; a late answer for another one is dropped.
  const wantedProvider = useRef<string | null>(null);
  wantedProvider.current = provider;

  const loadProviders = useCallback(async () => {
    setLoading(true);
    try {
      const next = await listProviders();
      setList(next);
      setProvider((current) => chooseProvider(current, next));
    } catch (error) {
      setMessage({ tone: "error", text: describeAiFailure(error) });
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void loadProviders();
  }, [loadProviders]);

  const defaultProvider = list?.defaultProvider ?? null;
  const defaultModel = list?.defaultModel ?? null;
  useEffect(() => {
    if (!provider) {
      setModels([]);
      setModel(null);
      return;
    }
    const defaults = { defaultProvider, defaultModel };
    listModels(provider).then(
      (found) => {
        if (wantedProvider.current !== provider) return;
        const listed = Array.isArray(found) ? found : [];
        setModels(listed);
        setModel((current) => chooseModel(current, listed, provider, defaults));
      },
      (error: unknown) => {
        if (wantedProvider.current !== provider) return;
        setModels([]);
        setModel(null);
        setMessage({ tone: "error", text: describeAiFailure(error) });
      },
    );
  }, [provider, defaultProvider, defaultModel]);

  if (loading) return <p className="text-sm text-muted-foreground">正在读取本机配置…</p>;

  const selected = list?.providers.find((p) => p.id === provider);
  const name = (id: string) => providerName(list, id);
  const disabled = busy || refreshing || detecting;
  const acceptsKey = selected ? selected.apiKey : true;
  const anyConfigured = list?.providers.some((p) => p.configured) ?? false;

  const act = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      setMessage({ tone: "error", text: describeAiFailure(error) });
    } finally {
      setBusy(false);
    }
  };

  const saveKey = (event?: FormEvent) => {
    event?.preventDefault();
    if (!provider || apiKey.trim() === "" || disabled) return;
    const typed = apiKey;
    const chosen = provider;
    void act(async () => {
      try {
        const available = await setCredential({ provider: chosen, apiKey: typed });
        const count = Array.isArray(available) ? available.length : 0;
        setMessage({ tone: "ok", text: `已保存 ${name(chosen)} 的 API key，现在可用 ${count} 个模型。` });
      } finally {
        setApiKey("");
      }
      await loadProviders();
      onChanged();
    });
  };

  const clear = () => {
    if (!provider) return;
    const chosen = provider;
    void act(async () => {
      const cleared = await clearCredential(chosen);
      setMessage({
        tone: "info",
        text: cleared ? `已删除 ${name(chosen)} 的凭据。` : `${name(chosen)} 本来就没有保存凭据。`,
      });
      await loadProviders();
      onChanged();
    });
  };

  const refresh = async () => {
    if (!provider) return;
    const chosen = provider;
    setRefreshing(true);
    try {
      const answer = await refreshModels(chosen);
      if (wantedProvider.current === chosen) {
        const listed = Array.isArray(answer?.models) ? answer.models : [];
        setModels(listed);
        setModel((current) => chooseModel(current, listed, chosen, { defaultProvider, defaultModel }));
        setMessage(
          answer?.error
            ? { tone: "error", text: `刷新失败，仍显示最近一次缓存：${answer.error}` }
            : { tone: "ok", text: `已拉取最新模型列表，共 ${listed.length} 个。` },
        );
      }
    } catch (error) {
      setMessage({ tone: "error", text: describeAiFailure(error) });
    } finally {
      setRefreshing(false);
    }
  };

  const makeDefault = () => {
    if (!provider || !model) return;
    const record = { provider, model };
    void act(async () => {
      await setDefaultModel(record);
      setMessage({ tone: "ok", text: `默认模型已设为 ${record.provider}/${record.model}。` });
      setList((current) =>
        current ? { ...current, defaultProvider: record.provider, defaultModel: record.model } : current,
      );
      onChanged();
    });
  };

  return (
    <div className="flex flex-col gap-4" data-testid="model-config">
      <div className="grid gap-3 sm:grid-cols-[6rem_1fr] sm:items-center">
        <label htmlFor="ai-provider" className="text-sm font-medium">
          服务商
        </label>
        <Select
          id="ai-provider"
          className="w-full"
          value={provider ?? ""}
          disabled={disabled}
          placeholder="选择服务商"
          onValueChange={(next) => {
            setProvider(next || null);
            setModel(null);
          }}
          options={(list?.providers ?? []).map((p) => ({ value: p.id, label: providerOptionLabel(p) }))}
        />

        <label htmlFor="ai-api-key" className="text-sm font-medium">
          API key
        </label>
        <form className="flex gap-2" onSubmit={saveKey} autoComplete="off">
          <Input
            id="ai-api-key"
            type="password"
            name="provider-api-key"
            autoComplete="new-password"
            data-1p-ignore
            data-lpignore="true"
            spellCheck={false}
            placeholder={acceptsKey ? "粘贴 API key" : "该服务商不支持 API key"}
            disabled={disabled || !acceptsKey}
            value={apiKey}
            onChange={(event) => setApiKey(event.target.value)}
          />
          <Button type="submit" disabled={disabled || !provider || apiKey.trim() === "" || !acceptsKey}>
            保存
          </Button>
        </form>
        <span aria-hidden className="hidden sm:block" />
        <div className="flex flex-wrap items-center gap-3 text-sm text-muted-foreground">
          <span>{credentialStatus(selected)}</span>
          {selected?.configured && (
            <Button variant="link" size="sm" className="h-auto p-0" disabled={disabled} onClick={clear}>
              删除已保存的凭据
            </Button>
          )}
        </div>

        <label htmlFor="ai-model" className="text-sm font-medium">
          默认模型
        </label>
        <div className="flex gap-2">
          <Select
            id="ai-model"
            className="w-full"
            value={model ?? ""}
            disabled={disabled || models.length === 0}
            placeholder={models.length === 0 ? "该服务商暂无模型" : "选择模型"}
            onValueChange={(next) => setModel(next || null)}
            options={models.map((m) => ({ value: m.id, label: modelOptionLabel(m) }))}
          />
          <Tooltip content="从服务商拉取最新模型列表">
            <Button variant="outline" disabled={disabled || !provider} onClick={() => void refresh()}>
              {refreshing ? "刷新中…" : "刷新模型"}
            </Button>
          </Tooltip>
          <Button disabled={disabled || !provider || !model} onClick={makeDefault}>
            设为默认
          </Button>
        </div>
      </div>
      <p className="text-sm" data-testid="current-default">
        当前默认：{currentDefaultText({ defaultProvider, defaultModel })}
        {!anyConfigured && <span className="ml-3 text-muted-foreground">— 保存 API key 后即可选择模型</span>}
      </p>
      <p className="text-xs text-muted-foreground">
        联网搜索使用 DeepSeek Search API（按成功请求计费）；选择 DeepSeek 并保存 API key 后，
        对话里的「联网搜索」工具即可使用。刷新模型会向服务商请求最新目录，失败时保留本地缓存。
      </p>
      {message && (
        <p
          role={message.tone === "error" ? "alert" : "status"}
          data-testid="model-config-message"
          className={cn("text-sm", message.tone === "error" ? "text-destructive" : "text-muted-foreground")}
        >
          {message.text}
        </p>
      )}
    </div>
  );
}
