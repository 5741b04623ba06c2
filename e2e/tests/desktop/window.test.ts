// The real desktop window under Xvfb: the embedded interface, the bridge, host commands reaching a
// (fake) AI runtime, host events, refused commands, and a clean exit.

import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { networkInterfaces } from "node:os";
import { join } from "node:path";
import { pollUntil, processExists, waitUntilGone } from "@varnel/test-support/processes";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";

const lanAddresses = () =>
  Object.values(networkInterfaces())
    .flat()
    .filter((entry) => entry && entry.family === "IPv4" && !entry.internal)
    .map((entry) => entry?.address ?? "")
    .slice(0, 1);

describe("desktop window", () => {
  let win: DesktopWindow;
  beforeAll(async () => {
    win = await openDesktopWindow();
  });
  afterAll(async () => {
    await win?.stop();
  });

  it("shows the embedded interface with the host bridge", async () => {
    const page = (await win.executeAsync(
      `arguments[0]({ href: location.href, host: window.__VARNEL_HOST__,
        bridge: typeof window.__VARNEL_BRIDGE__?.invoke, confirm: typeof window.confirm })`,
    )) as Record<string, unknown>;
    // The interface keeps its route in the fragment.
    expect(String(page.href)).toMatch(/^varnel:\/\/app\/index\.html(#|$)/);
    expect(page.host).toBe(true);
    expect(page.bridge).toBe("function");
  });

  it("answers the host status before the runtime runs", async () => {
    // Key order is checked in the page: the driver's own serialisation does not keep it.
    const status = (await win.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__VARNEL_BRIDGE__.invoke("ai_host_status").then(
         (value) => done({ keys: Object.keys(value), value }), (error) => done({ error }));`,
    )) as { keys: string[]; value: Record<string, unknown> };
    expect(status.keys).toEqual([
      "running",
      "pid",
      "node",
      "node_source",
      "node_version",
      "entry",
      "pi_config_dir",
    ]);
    expect(status.value.running).toBe(false);
    expect(status.value.entry).toBeNull();
    expect(status.value.pi_config_dir).toBe(`${win.home}/data/com.varnel.desktop/pi`);
  });

  it("reaches the runtime through ai_request and receives its events", async () => {
    const outcome = (await win.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__VARNEL_BRIDGE__;
       const seen = [];
       bridge.listen("ai://event", (payload) => seen.push(payload)).then(async (id) => {
         const answer = await bridge.invoke("ai_request", {
           method: "emit",
           params: { lines: ['{"kind":"event","type":"test/ping","text":"你好"}'] },
         });
         for (let i = 0; i < 100 && seen.length === 0; i++) await new Promise((r) => setTimeout(r, 20));
         const failure = await bridge.invoke("ai_request", { method: "respond",
           params: { ok: false, error: { code: "not_configured", message: "未配置" } } })
           .then(() => null, (error) => error);
         await bridge.unlisten("ai://event", id);
         done({ answer, seen, failure });
       }, (error) => done({ error }));`,
    )) as Record<string, unknown>;
    expect(outcome.answer).toBeNull();
    expect(outcome.seen).toEqual([{ kind: "event", type: "test/ping", text: "你好" }]);
    expect(outcome.failure).toEqual({ code: "not_configured", message: "未配置" });
    const status = await win.invoke("ai_host_status");
    expect(status.ok && (status.value as { running: boolean }).running).toBe(true);
  });

  it("lets the page call a plain-HTTP server", async () => {
    const server: Server = createServer((req, res) => {
      res.writeHead(200, {
        "content-type": "application/json",
        "access-control-allow-origin": String(req.headers.origin ?? "*"),
      });
      res.end(JSON.stringify({ origin: req.headers.origin ?? null }));
    });
    // Listening on every interface: servers on the local network are reached by their address.
    await new Promise<void>((r) => server.listen(0, "0.0.0.0", r));
    const address = server.address();
    const port = typeof address === "object" && address ? address.port : 0;
    try {
      for (const host of ["127.0.0.1", ...lanAddresses()]) {
        const answer = await win.executeAsync(
          `const done = arguments[arguments.length - 1];
           fetch(arguments[0]).then((r) => r.json()).then(done, (e) => done({ error: String(e) }));`,
          [`http://${host}:${port}/api/health`],
        );
        expect(answer, host).toEqual({ origin: "varnel://app" });
      }
    } finally {
      server.close();
    }
  });

  it("refuses a command that is not on the list, naming it", async () => {
    const refused = await win.invoke("fs_read_text_file", { path: "/etc/passwd" });
    expect(refused.ok).toBe(false);
    expect(!refused.ok && refused.error).toEqual(expect.stringContaining("fs_read_text_file"));
    const missing = await win.invoke("ai_request", {});
    expect(!missing.ok && missing.error).toEqual(expect.stringContaining("method"));
  });

  it("hands target=_blank and mailto links to the system instead of opening a web view", async () => {
    const before = (await win.executeAsync("arguments[0](location.href)")) as string;
    await win.executeAsync(
      `const links = [["blank-https", "https://varnel.example/help", "_blank"],
                      ["blank-mailto", "mailto:editor@varnel.example", "_blank"]];
       for (const [index, [id, href, target]] of links.entries()) {
         const a = document.createElement("a");
         Object.assign(a, { id, href, target, textContent: id });
         a.style.cssText = \`position:fixed;top:\${10 + 40 * index}px;left:10px;z-index:99999\`;
         document.body.append(a);
       }
       arguments[arguments.length - 1](null);`,
    );
    await win.click("#blank-https");
    await win.click("#blank-mailto");
    await pollUntil(() => win.opened().length >= 2);
    expect(win.opened()).toEqual(["https://varnel.example/help", "mailto:editor@varnel.example"]);
    expect(await win.windowCount()).toBe(1);
    const page = (await win.executeAsync("arguments[0](location.href)")) as string;
    expect(page).toBe(before);
  });

  it("keeps the window on its own pages and hands addresses it is led to to the system", async () => {
    const before = (await win.executeAsync("arguments[0](location.href)")) as string;
    const cases = [
      ["http://varnel.example/elsewhere", `location.href = arguments[0];`],
      [
        "https://varnel.example/form",
        `const form = document.createElement("form");
         Object.assign(form, { method: "post", action: arguments[0] });
         document.body.append(form);
         form.submit();`,
      ],
    ];
    for (const [address, leave] of cases) {
      const seen = win.opened().length;
      await win.executeAsync(`${leave}\n arguments[arguments.length - 1](null);`, [address]);
      await pollUntil(() => win.opened().length > seen);
      expect(win.opened().slice(seen)).toEqual([address]);
      const page = (await win.executeAsync("arguments[0](location.href)")) as string;
      expect(page).toBe(before);
    }
    expect(await win.windowCount()).toBe(1);
  });

  it("opens the session folder with the system's folder opener, creating it", async () => {
    const opened = await win.invoke("ai_open_data_folder", { kind: "session" });
    expect(opened).toEqual({ ok: true, value: null });
    expect(win.opened().at(-1)).toBe(`${win.home}/data/com.varnel.desktop/pi/sessions`);
    const wrong = await win.invoke("ai_open_data_folder", { kind: "sessions" });
    expect(wrong).toEqual({ ok: false, error: "未知的数据目录：sessions" });
  });

  it("saves page downloads in the download folder without overwriting", async () => {
    await win.executeAsync(
      `const a = document.createElement("a");
       a.id = "export";
       a.download = "试卷.docx";
       a.href = URL.createObjectURL(new Blob(["word document"], { type: "application/octet-stream" }));
       a.textContent = "export";
       a.style.cssText = "position:fixed;top:120px;left:10px;z-index:99999";
       document.body.append(a);
       arguments[arguments.length - 1](null);`,
    );
    const folder = join(win.home, "Downloads");
    const saved = () => (existsSync(folder) ? readdirSync(folder).sort() : []);
    await win.click("#export");
    await pollUntil(() => saved().length >= 1);
    await win.click("#export");
    await pollUntil(() => saved().length >= 2);
    expect(saved()).toEqual(["试卷 (1).docx", "试卷.docx"]);
    expect(readFileSync(join(folder, "试卷.docx"), "utf8")).toBe("word document");
  });

  it("leaves no process behind when the window closes", async () => {
    const status = await win.invoke("ai_host_status");
    const pid = status.ok ? (status.value as { pid: number }).pid : 0;
    expect(pid).toBeGreaterThan(0);
    expect(processExists(pid)).toBe(true);
    expect(win.hostProcesses()).toHaveLength(1);
    await win.closeWindow();
    expect(await waitUntilGone([pid])).toEqual([]);
    await pollUntil(() => win.hostProcesses().length === 0);
    expect(win.hostProcesses()).toEqual([]);
  });
});
