// A private D-Bus session bus with a GNOME Keyring Secret Service on it, in a throwaway home, so
// that the desktop window can keep its session token in a real system store across restarts.
// The bus has no service directories: nothing is activated behind the test's back, and every
// process it starts is its own child, ended by `stop`.

import { type ChildProcess, execFile, spawn } from "node:child_process";
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { sleep, stopProcess } from "@varnel/test-support/processes";

const run = promisify(execFile);

export type SessionKeyring = {
  /** The home, XDG folders and session bus to give every process that should see the keyring. */
  env: NodeJS.ProcessEnv;
  home: string;
  stop: () => Promise<void>;
};

function busConfig(socket: string): string {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

function firstLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout?.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    child.once("exit", (code) => reject(new Error(`${what} exited with ${code}`)));
  });
}

/** The object path behind the Secret Service's "default" alias, or null while none answers. */
async function defaultCollection(env: NodeJS.ProcessEnv): Promise<string | null> {
  try {
    const { stdout } = await run(
      "dbus-send",
      [
        "--session",
        "--print-reply",
        "--reply-timeout=2000",
        "--dest=org.freedesktop.secrets",
        "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service.ReadAlias",
        "string:default",
      ],
      { env, timeout: 5000 },
    );
    const path = /object path "([^"]+)"/.exec(stdout)?.[1];
    return path && path !== "/" ? path : null;
  } catch {
    return null;
  }
}

export async function startSessionKeyring(): Promise<SessionKeyring> {
  const home = mkdtempSync(join(tmpdir(), "varnel-keyring-"));
  chmodSync(home, 0o700);
  const config = join(home, "bus.conf");
  writeFileSync(config, busConfig(join(home, "bus")));
  const base: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_RUNTIME_DIR: home,
    // No accessibility bus and no dconf writer: neither could be reached on this bus.
    NO_AT_BRIDGE: "1",
    GSETTINGS_BACKEND: "memory",
  };
  const children: ChildProcess[] = [];
  const stop = async () => {
    for (const child of [...children].reverse()) await stopProcess(child);
    await rm(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  try {
    const bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
      stdio: ["ignore", "pipe", "ignore"],
      env: base,
    });
    children.push(bus);
    const env = { ...base, DBUS_SESSION_BUS_ADDRESS: await firstLine(bus, "dbus-daemon") };

    // --unlock reads the login keyring's password from standard input and creates that keyring,
    // which then stands behind the "default" alias.
    const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
      stdio: ["pipe", "ignore", "ignore"],
      env,
    });
    children.push(keyring);
    keyring.stdin?.end("throwaway-keyring-password");
    for (let attempt = 0; ; attempt++) {
      if (keyring.exitCode !== null) throw new Error(`gnome-keyring-daemon exited with ${keyring.exitCode}`);
      if (await defaultCollection(env)) break;
      if (attempt >= 300) throw new Error("the Secret Service did not answer");
      await sleep(100);
    }
    return { env, home, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
