import { describe, expect, it } from "vitest";
import type { HostStatus, ModelInfo, ProviderInfo, ProviderList, RuntimeStatus } from "@/lib/ai";
import {
  chooseModel,
  chooseProvider,
  credentialStatus,
  currentDefaultText,
  modelOptionLabel,
  modelRowText,
  nodeRowText,
  processRowText,
  providerOptionLabel,
} from "./model-config";

const provider = (id: string, extra: Partial<ProviderInfo> = {}): ProviderInfo => ({
  id,
  name: id.toUpperCase(),
  configured: false,
  apiKey: true,
  credentialType: null,
  ...extra,
});
const list = (providers: ProviderInfo[], defaultProvider: string | null = null): ProviderList => ({
  providers,
  defaultProvider,
  defaultModel: null,
});
const model = (id: string, extra: Partial<ModelInfo> = {}): ModelInfo => ({
  id,
  name: id,
  reasoning: false,
  ...extra,
});

describe("provider choice", () => {
  const oauthOnly = provider("copilot", { apiKey: false });
  it.each([
    ["keeps the selection", "b", list([provider("a", { configured: true }), provider("b")]), "b"],
    ["first configured", null, list([provider("a"), provider("b", { configured: true })], "a"), "b"],
    ["then the default", null, list([provider("a"), provider("b")], "b"), "b"],
    ["then the first taking a key", null, list([oauthOnly, provider("b")]), "b"],
    ["else none", null, list([oauthOnly]), null],
  ])("%s", (_name, selected, providers, expected) =>
    expect(chooseProvider(selected, providers)).toBe(expected),
  );
});

describe("model choice", () => {
  const models = [model("m1"), model("m2"), model("m3")];
  const defaults = { defaultProvider: "p", defaultModel: "m2" };
  it.each([
    ["keeps a listed selection", "m3", models, "p", "m3"],
    ["the default of the default provider", "gone", models, "p", "m2"],
    ["the first for another provider", null, models, "q", "m1"],
    ["the first when the default is unlisted", null, [model("m1"), model("m3")], "p", "m1"],
    ["none for an empty list", "m1", [], "p", null],
  ])("%s", (_name, selected, listed, chosen, expected) =>
    expect(chooseModel(selected, listed, chosen, defaults)).toBe(expected),
  );
});

describe("option and status texts", () => {
  it.each([
    [provider("a"), "A"],
    [provider("a", { configured: true }), "A · 已配置"],
    [provider("a", { apiKey: false }), "A（需 OAuth 登录）"],
  ])("provider %j → %s", (p, text) => expect(providerOptionLabel(p)).toBe(text));

  it.each([
    [model("m"), "m"],
    [model("m", { reasoning: true, contextWindow: 128_000 }), "m · 推理 · 128k"],
    [model("m", { contextWindow: 200_500 }), "m · 201k"],
  ])("model %j → %s", (m, text) => expect(modelOptionLabel(m)).toBe(text));

  it.each([
    [undefined, "先选择服务商"],
    [provider("a"), "当前状态：未配置"],
    [provider("a", { configured: true, credentialType: "oauth" }), "当前状态：已配置（OAuth）"],
    [provider("a", { configured: true, credentialType: "api_key" }), "当前状态：已配置（API key）"],
    [provider("a", { configured: true, credentialType: null }), "当前状态：已配置（API key）"],
  ])("credential of %j → %s", (p, text) => expect(credentialStatus(p)).toBe(text));

  it.each([
    ["p", "m", "p/m"],
    ["p", null, "p"],
    [null, "m", "m"],
    [null, null, "未设置（将使用 Pi 的第一个可用模型）"],
  ])("default %s/%s → %s", (defaultProvider, defaultModel, text) =>
    expect(currentDefaultText({ defaultProvider, defaultModel })).toBe(text),
  );
});

describe("runtime rows", () => {
  const status = (extra: Partial<RuntimeStatus>): RuntimeStatus => ({
    configured: true,
    model: "p/m",
    models: ["p/m"],
    configDir: "/c",
    sessionDir: "/s",
    sdkVersion: "1",
    ...extra,
  });
  it.each([
    [null, "未配置。在下方「模型配置」中选择服务商并填入 API key。"],
    [status({ configured: false }), "未配置。在下方「模型配置」中选择服务商并填入 API key。"],
    [status({}), "p/m"],
    [status({ model: null, models: ["a", "b", "c"] }), "—（共 3 个可选）"],
  ])("model row of %j → %s", (s, text) => expect(modelRowText(s)).toBe(text));

  const host = (extra: Partial<HostStatus>): HostStatus => ({
    running: false,
    pid: null,
    node: null,
    node_source: null,
    node_version: null,
    entry: null,
    pi_config_dir: null,
    ...extra,
  });
  it.each([
    [host({ running: true, pid: 42 }), "运行中（PID 42）", "—"],
    [host({ running: true }), "运行中（PID —）", "—"],
    [host({}), "未启动（首次请求时自动启动）", "—（启动后显示）"],
    [
      host({ running: true, node_version: "v20.19.0", node_source: "bundled" }),
      "运行中（PID —）",
      "v20.19.0 · 应用内置",
    ],
    [
      host({ node_version: "v22", node_source: "override" }),
      "未启动（首次请求时自动启动）",
      "v22 · 环境变量",
    ],
  ])("host %j → %s, node %s", (h, process, node) => {
    expect(processRowText(h)).toBe(process);
    expect(nodeRowText(h)).toBe(node);
  });
});
