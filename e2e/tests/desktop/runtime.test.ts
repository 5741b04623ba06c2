// The desktop window with the real AI runtime bundle as the host's child: requests go through the
// bridge, the supervisor and the line protocol, and the child ends with the window.

import { existsSync } from "node:fs";
import { pollUntil, waitUntilGone } from "@varnel/test-support/processes";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type DesktopWindow, openDesktopWindow } from "../support/desktop-window.js";
import { repoRoot } from "../support/paths.js";

const entry = `${repoRoot}resources/sidecar/index.mjs`;

describe("desktop window with the bundled AI runtime", () => {
  let win: DesktopWindow;
  beforeAll(async () => {
    if (!existsSync(entry)) throw new Error(`${entry} is missing: run pnpm sidecar:build first`);
    win = await openDesktopWindow({ VARNEL_SIDECAR_NODE: process.execPath, VARNEL_SIDECAR_ENTRY: entry });
  });
  afterAll(async () => {
    await win?.stop();
  });

  it("answers runtime methods through the host and reports the runtime's own refusals", async () => {
    const status = await win.invoke("ai_request", { method: "status" });
    expect(status).toMatchObject({ ok: true, value: { configured: false, model: null } });
    expect((status as { value: { configDir: string } }).value.configDir).toBe(
      `${win.home}/data/com.varnel.desktop/pi`,
    );

    const capabilities = await win.invoke("ai_request", { method: "listCapabilities", params: null });
    expect(JSON.stringify(capabilities)).toContain("format_questions");

    const unknown = await win.invoke("ai_request", { method: "noSuchMethod" });
    expect(unknown).toMatchObject({ ok: false, error: { code: "bad_request" } });

    const chat = await win.invoke("ai_request", {
      method: "chat",
      params: { chatId: "c1", message: "你好" },
    });
    expect(chat).toMatchObject({ ok: false, error: { code: "not_configured" } });

    const host = await win.invoke("ai_host_status");
    expect(host).toMatchObject({
      ok: true,
      value: { running: true, node: process.execPath, node_source: "override", entry },
    });
  });

  it("ends the runtime child when the window closes", async () => {
    const host = await win.invoke("ai_host_status");
    const pid = host.ok ? (host.value as { pid: number }).pid : 0;
    expect(pid).toBeGreaterThan(0);
    await win.closeWindow();
    expect(await waitUntilGone([pid])).toEqual([]);
    await pollUntil(() => win.hostProcesses().length === 0);
    expect(win.hostProcesses()).toEqual([]);
  });
});
