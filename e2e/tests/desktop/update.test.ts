// A desktop update published the way an operator does it (`varnel-server publish-desktop` with a
// real Debian package) reaches the real window under Xvfb: the notice above the signed-in pages
// names the new and the running version, and its download button hands the package's public
// address to the system; the server serves the package there with the checksum the manifest gives.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pollUntil } from "@varnel/test-support/processes";
import {
  ADMIN,
  type RunningServer,
  repoRoot,
  serverBinary,
  startServer,
} from "@varnel/test-support/varnel-server";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  type DesktopWindow,
  inPage,
  openDesktopWindow,
  signInOnPage,
  waitInPage,
} from "../support/desktop-window.js";

const PUBLISHED = "9.1.0";
// The address teachers reach the server by, behind its TLS proxy: the host opens https only.
const PUBLIC_URL = "https://bank.varnel.example";
const RUNNING = /^project\(varnel VERSION ([0-9.]+)/m.exec(
  readFileSync(join(repoRoot, "CMakeLists.txt"), "utf8"),
)?.[1];

let server: RunningServer;
let work: string;
let win: DesktopWindow | null = null;

/** A small package named like the desktop client's, made by dpkg-deb as the build makes it. */
function desktopPackage(version: string): string {
  const tree = join(work, `tree-${version}`);
  mkdirSync(join(tree, "DEBIAN"), { recursive: true });
  writeFileSync(
    join(tree, "DEBIAN", "control"),
    `Package: varnel\nVersion: ${version}\nArchitecture: amd64\nMaintainer: Test <test@example.org>\nDescription: test\n`,
  );
  const deb = join(work, `varnel-${version}.deb`);
  execFileSync("dpkg-deb", ["--root-owner-group", "--build", tree, deb], { stdio: "ignore" });
  return deb;
}

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "varnel-update-"));
  server = await startServer();
});

afterAll(async () => {
  await server?.stop();
  rmSync(work, { recursive: true, force: true });
});

afterEach(async () => {
  await win?.stop();
  win = null;
});

describe("a published desktop update", () => {
  it("shows its notice in the window and offers the package with its checksum", async () => {
    const deb = desktopPackage(PUBLISHED);
    execFileSync(serverBinary, [
      "publish-desktop",
      deb,
      "--data-dir",
      server.dataDir,
      "--public-url",
      PUBLIC_URL,
      "--notes",
      "修复了试卷导出",
    ]);

    win = await openDesktopWindow();
    await signInOnPage(win, server.url, ADMIN);
    const notice = `发现桌面端新版本 v${PUBLISHED}，当前 v${RUNNING}。`;
    await waitInPage<boolean>(
      win,
      `document.body.textContent.includes(${JSON.stringify(notice)}) && button(${JSON.stringify(`下载 v${PUBLISHED}`)}) !== null`,
      Boolean,
      "the update notice",
    );

    await inPage(win, `button(${JSON.stringify(`下载 v${PUBLISHED}`)}).click();`);
    const path = `/api/media/downloads/desktop/varnel_${PUBLISHED}_amd64.deb`;
    const address = `${PUBLIC_URL}${path}`;
    const opened = win;
    await pollUntil(() => opened.opened().includes(address), { withinMs: 30_000 });
    expect(opened.opened()).toContain(address);

    const download = await fetch(`${server.url}${path}`);
    expect(download.status).toBe(200);
    const bytes = Buffer.from(await download.arrayBuffer());
    const sha256 = createHash("sha256").update(bytes).digest("hex");
    expect(bytes.equals(readFileSync(deb))).toBe(true);
    expect(download.headers.get("x-checksum-sha256")).toBe(sha256);
    const manifest = (await (
      await fetch(`${server.url}/api/media/downloads/desktop/latest.json`)
    ).json()) as { sha256: string; notes: string };
    expect(manifest).toMatchObject({ sha256, notes: "修复了试卷导出" });
  });
});
