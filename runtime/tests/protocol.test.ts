// The runtime's side of the line protocol, providers and keys, driven over standard input and
// output of the bundled runtime.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MockModelServer } from "./fixtures/mock-model";
import { ENTRY, makeConfigDir, RuntimeProcess } from "./fixtures/runtime-process";

const mock = new MockModelServer();
const marker = join(tmpdir(), `varnel-bang-${process.pid}`);
let runtime: RuntimeProcess;

beforeAll(async () => {
  await mock.start();
  runtime = new RuntimeProcess(makeConfigDir(mock.url));
});
afterAll(async () => {
  await runtime.stop();
  await mock.stop();
});

describe("framing", () => {
  it("answers requests split across writes, with CRLF, surrounding blanks and blank lines", async () => {
    const answer = runtime.sendLine("req-a", "");
    runtime.writeRaw('  {"id":"req-a",');
    runtime.writeRaw('"method":"listProviders"}\r\n\n   \n');
    const response = await answer;
    expect(response).toMatchObject({ kind: "response", id: "req-a", ok: true });
  });

  it("keeps going after malformed lines and answers the next request", async () => {
    runtime.writeRaw('not json\n[1,2]\n42\n{"method":"status"}\n');
    const response = await runtime.sendLine("req-b", '{"id":"req-b","method":"listProviders"}');
    expect(response.ok).toBe(true);
  });

  it("answers a request without params, and one with null params", async () => {
    expect((await runtime.sendLine("req-c", '{"id":"req-c","method":"listProviders"}')).ok).toBe(true);
    expect(
      (await runtime.sendLine("req-d", '{"id":"req-d","method":"listProviders","params":null}')).ok,
    ).toBe(true);
  });

  it.each([
    ['{"id":"req-e","method":"noSuchMethod"}', "req-e", /noSuchMethod/],
    ['{"id":"req-f"}', "req-f", /method/],
    ['{"id":"req-g","method":"listModels","params":{}}', "req-g", /provider/],
    ['{"id":"req-h","method":"listModels","params":[1]}', "req-h", /params/],
    ['{"id":"req-i","method":"listModels","params":{"provider":"nobody"}}', "req-i", /nobody/],
    ['{"id":"req-j","method":"toString"}', "req-j", /toString/],
  ])("answers %s with bad_request", async (line, id, message) => {
    const response = await runtime.sendLine(id, line);
    expect(response.ok).toBe(false);
    expect(response.error?.code).toBe("bad_request");
    expect(response.error?.message).toMatch(message);
  });

  it("answers concurrent requests each under its own id", async () => {
    const answers = await Promise.all(
      Array.from({ length: 20 }, (_, index) =>
        runtime.send(
          index % 2 ? "listProviders" : "listModels",
          index % 2 ? undefined : { provider: "deepseek" },
        ),
      ),
    );
    expect(answers.every((answer) => answer.ok)).toBe(true);
  });
});

describe("providers and keys", () => {
  it("is not configured until a key is stored, and chat answers not_configured", async () => {
    const before = await runtime.call<{ configured: boolean; model: string | null; sdkVersion: string }>(
      "status",
    );
    expect(before).toMatchObject({ configured: false, model: null, sdkVersion: "0.73.1" });
    const chat = await runtime.send("chat", { chatId: "chat-nokey", message: "你好" });
    expect(chat.error?.code).toBe("not_configured");
    const skill = await runtime.send("runSkill", {
      runId: "run-nokey",
      capabilityId: "format_questions",
      input: { documentName: "x", text: "1. a", options: {} },
    });
    expect(skill.error?.code).toBe("not_configured");
    const review = await runtime.send("reviewProposals", {
      proposals: [{ id: "p", kind: "题目", summary: "s" }],
    });
    expect(review.error?.code).toBe("not_configured");
  });

  it("lists providers with key and OAuth kinds", async () => {
    const list = await runtime.call<{
      providers: Array<{ id: string; apiKey: boolean; configured: boolean }>;
    }>("listProviders");
    const byId = new Map(list.providers.map((provider) => [provider.id, provider]));
    expect(byId.get("deepseek")).toMatchObject({ apiKey: true, configured: false });
    expect(byId.get("openai-codex")?.apiKey).toBe(false);
  });

  it.each([
    ["a shell command", `!touch ${marker}`],
    ["one after blanks", "  !echo hi"],
    ["a lone mark", "!"],
  ])("refuses a key beginning with '!' (%s), stores nothing and runs nothing", async (_, apiKey) => {
    const response = await runtime.send("setCredential", { provider: "deepseek", apiKey });
    expect(response.error).toMatchObject({
      code: "bad_request",
      message: expect.stringMatching(/「!」开头/),
    });
    const authPath = join(runtime.configDir, "auth.json");
    const stored = existsSync(authPath) ? JSON.parse(readFileSync(authPath, "utf8")) : {};
    expect(stored.deepseek).toBeUndefined();
    expect((await runtime.call<{ configured: boolean }>("status")).configured).toBe(false);
    expect(existsSync(marker)).toBe(false);
  });

  it("stores a key named like an environment variable as text and sends it as pasted", async () => {
    const key = "PATH";
    const result = await runtime.call<{ available: unknown[] }>("setCredential", {
      provider: "deepseek",
      apiKey: key,
    });
    expect(result.available.length).toBeGreaterThan(0);
    const status = await runtime.call<{ configured: boolean; model: string }>("status");
    expect(status.configured).toBe(true);
    await runtime.call("refreshModels", { provider: "deepseek" });
    const authPath = join(runtime.configDir, "auth.json");
    expect(JSON.parse(readFileSync(authPath, "utf8")).deepseek).toEqual({ type: "api_key", key });
    expect(statSync(authPath).mode & 0o777).toBe(0o600);
    const modelsRequest = mock.requests.find((request) => request.path.endsWith("/models"));
    expect(modelsRequest?.headers.authorization).toBe(`Bearer ${key}`);
  });

  it("refreshes the model list from the provider and offers new models as defaults", async () => {
    const refreshed = await runtime.call<{ models: Array<{ id: string }>; error?: string }>("refreshModels", {
      provider: "deepseek",
    });
    expect(refreshed.error).toBeUndefined();
    expect(refreshed.models.map((model) => model.id)).toContain("deepseek-next");
    await runtime.call("setDefaultModel", { provider: "deepseek", model: "deepseek-next" });
    expect((await runtime.call<{ model: string }>("status")).model).toBe("deepseek/deepseek-next");
    const bad = await runtime.send("setDefaultModel", { provider: "deepseek", model: "no-such-model" });
    expect(bad.error?.code).toBe("bad_request");
    await runtime.call("setDefaultModel", { provider: "deepseek", model: "deepseek-v4-flash" });
  });

  it("borrows nothing from a known model for an id only the provider lists, and lists what it answered", async () => {
    const saved = mock.models;
    mock.models = ["deepseek-v4-flash", "deepseek-next", "deepseek-next"];
    const refreshed = await runtime.call<{ models: unknown[] }>("refreshModels", { provider: "deepseek" });
    mock.models = saved;
    const listed = await runtime.call<{ models: unknown[] }>("listModels", { provider: "deepseek" });
    expect(refreshed.models).toEqual(listed.models);
    expect(listed.models).toContainEqual({ id: "deepseek-next", name: "deepseek-next", reasoning: false });
    expect(listed.models).toContainEqual(
      expect.objectContaining({ id: "deepseek-v4-flash", reasoning: true, contextWindow: 1_000_000 }),
    );
  });

  it.each([
    ["deepseek-v4-flash", true],
    ["deepseek-next", false],
  ])(
    "sends reasoning options and an output limit, and prices %s's reply, only when known: %s",
    async (model, known) => {
      await runtime.call("setDefaultModel", { provider: "deepseek", model });
      const events = await runtime.chatUntilEnd(`chat-${model}`, "你好");
      const completed = events.find((event) => event.type === "chat/completed");
      expect(completed?.usage).toMatchObject({ inputTokens: 100, outputTokens: 20 });
      // A price the engine does not know is left out rather than shown as free.
      expect("costTotal" in ((completed?.usage as object | undefined) ?? {})).toBe(known);
      const body = mock.chatRequests().at(-1)?.body ?? {};
      expect(body.model).toBe(model);
      expect("thinking" in body || "reasoning_effort" in body).toBe(known);
      expect("max_tokens" in body || "max_completion_tokens" in body).toBe(known);
      await runtime.call("setDefaultModel", { provider: "deepseek", model: "deepseek-v4-flash" });
    },
  );

  it("answers the cached catalogue with an error when the provider's list fails", async () => {
    const saved = mock.models;
    mock.models = [];
    const refreshed = await runtime.call<{ models: Array<{ id: string }>; error?: string }>("refreshModels", {
      provider: "deepseek",
    });
    mock.models = saved;
    expect(refreshed.error).toBeTruthy();
    expect(refreshed.models.map((model) => model.id)).toContain("deepseek-next");
  });

  it("keeps every folder it creates private", () => {
    for (const dir of ["", "sessions", "varnel"]) {
      expect(statSync(join(runtime.configDir, dir)).mode & 0o777).toBe(0o700);
    }
  });

  it("clears a credential once", async () => {
    await runtime.call("setCredential", { provider: "openai", apiKey: "OPENAI_API_KEY" });
    expect(
      (await runtime.call<{ cleared: boolean }>("clearCredential", { provider: "openai" })).cleared,
    ).toBe(true);
    expect(
      (await runtime.call<{ cleared: boolean }>("clearCredential", { provider: "openai" })).cleared,
    ).toBe(false);
  });

  it("wrote nothing but protocol lines to standard output", () => {
    expect(runtime.strayLines).toEqual([]);
  });
});

describe("status on a first and a later start", () => {
  type Status = { configured: boolean; model: string | null; models: string[]; sdkVersion: string };
  const statusOnStart = async (configDir: string): Promise<Status> => {
    const fresh = new RuntimeProcess(configDir);
    try {
      return await fresh.call<Status>("status");
    } finally {
      await fresh.stop();
    }
  };

  it("answers as the last run did until another process changes the configuration", async () => {
    const configDir = makeConfigDir(mock.url);
    const unconfigured = await statusOnStart(configDir);
    expect(unconfigured).toMatchObject({ configured: false, model: null, models: [], sdkVersion: "0.73.1" });
    expect(await statusOnStart(configDir)).toEqual(unconfigured);
    // A first start answers without the engine; with it loaded the answer is the same.
    const loaded = new RuntimeProcess(configDir);
    try {
      await loaded.call("listProviders");
      expect(await loaded.call<Status>("status")).toEqual(unconfigured);
    } finally {
      await loaded.stop();
    }

    const stored = spawnSync(process.execPath, [ENTRY, "--ai-key", "set", "deepseek"], {
      input: "sk-later-start\n",
      env: { PATH: process.env.PATH ?? "", VARNEL_PI_CONFIG_DIR: configDir },
    });
    expect(stored.status).toBe(0);
    const keyed = await statusOnStart(configDir);
    expect(keyed.configured).toBe(true);
    expect(await statusOnStart(configDir)).toEqual(keyed);

    const other = keyed.models.findLast((model) => model !== keyed.model) ?? "";
    expect(other).toMatch(/^deepseek\//);
    const [provider, ...id] = other.split("/");
    writeFileSync(
      join(configDir, "settings.json"),
      JSON.stringify({ defaultProvider: provider, defaultModel: id.join("/") }),
    );
    expect((await statusOnStart(configDir)).model).toBe(other);
    writeFileSync(join(configDir, "varnel", "status-snapshot.json"), "{ not json");
    expect(await statusOnStart(configDir)).toMatchObject({ configured: true, model: other });
  }, 60_000);
});

describe("ai-key command", () => {
  it("stores a piped key for a provider without printing it", async () => {
    const configDir = makeConfigDir();
    const key = "sk-cli-$HOME-!secret";
    const result = spawnSync(process.execPath, [ENTRY, "--ai-key", "set", "deepseek"], {
      input: `${key}\n`,
      env: { PATH: process.env.PATH ?? "", HOME: configDir, VARNEL_PI_CONFIG_DIR: configDir },
      encoding: "utf8",
    });
    expect(result.status).toBe(0);
    expect(`${result.stdout}${result.stderr}`).not.toContain(key);
    expect(JSON.parse(readFileSync(join(configDir, "auth.json"), "utf8")).deepseek).toEqual({
      type: "api_key",
      key,
    });
    const unknown = spawnSync(process.execPath, [ENTRY, "--ai-key", "set", "nobody"], {
      input: "x\n",
      env: { PATH: process.env.PATH ?? "", VARNEL_PI_CONFIG_DIR: configDir },
    });
    expect(unknown.status).toBe(1);
    const bang = spawnSync(process.execPath, [ENTRY, "--ai-key", "set", "deepseek"], {
      input: `!touch ${marker}\n`,
      env: { PATH: process.env.PATH ?? "", VARNEL_PI_CONFIG_DIR: configDir },
      encoding: "utf8",
    });
    expect(bang.status).toBe(1);
    expect(bang.stderr).toMatch(/「!」开头/);
    expect(JSON.parse(readFileSync(join(configDir, "auth.json"), "utf8")).deepseek.key).toBe(key);
    expect(existsSync(marker)).toBe(false);
  });
});
