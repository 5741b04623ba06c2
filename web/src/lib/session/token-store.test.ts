import { describe, expect, it } from "vitest";
import type { HostBridge } from "../host-bridge";
import { browserTokenStore, desktopTokenStore, SESSION_TOKEN_KEY } from "./token-store";

function fakeCredentialHost(initial: string | null, persistent = true) {
  let secret = initial;
  const commands: string[] = [];
  const bridge: HostBridge = {
    async invoke(command, args) {
      commands.push(command);
      if (args?.key !== SESSION_TOKEN_KEY) throw `unknown key`;
      if (command === "credential_read") return { value: secret, persistent };
      if (command === "credential_write") secret = String(args.value);
      else if (command === "credential_delete") secret = null;
      return { persistent };
    },
    listen: async () => 1,
    unlisten: async () => null,
  };
  return { bridge, commands, secret: () => secret };
}

describe("desktop token store", () => {
  it("moves a token left in local storage into the credential store", async () => {
    localStorage.setItem(SESSION_TOKEN_KEY, "old");
    const host = fakeCredentialHost(null);
    const store = desktopTokenStore(host.bridge, localStorage);
    await expect(store.load()).resolves.toBe("old");
    expect(host.secret()).toBe("old");
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
  });

  it("reads, writes and deletes through the host and reports a store kept for this run only", async () => {
    const host = fakeCredentialHost("kept", false);
    const store = desktopTokenStore(host.bridge, localStorage);
    let changes = 0;
    store.subscribe(() => changes++);
    await expect(store.load()).resolves.toBe("kept");
    expect(store.persistent()).toBe(false);
    expect(changes).toBe(1);
    await store.save("next");
    expect(host.secret()).toBe("next");
    await store.remove();
    expect(host.secret()).toBeNull();
    expect(host.commands).toEqual(["credential_read", "credential_write", "credential_delete"]);
  });

  it("counts a failing or blank store as no token", async () => {
    const failing: HostBridge = {
      invoke: async () => Promise.reject("no store"),
      listen: async () => 1,
      unlisten: async () => null,
    };
    await expect(desktopTokenStore(failing, localStorage).load()).resolves.toBeNull();
    await expect(desktopTokenStore(fakeCredentialHost("  ").bridge, localStorage).load()).resolves.toBeNull();
  });
});

describe("browser token store", () => {
  it("keeps the token in session storage only, moving a left-over local one there", async () => {
    localStorage.setItem(SESSION_TOKEN_KEY, "old");
    const store = browserTokenStore(sessionStorage, localStorage);
    await expect(store.load()).resolves.toBe("old");
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
    await store.save("t2");
    expect(sessionStorage.getItem(SESSION_TOKEN_KEY)).toBe("t2");
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
    await store.remove();
    await expect(store.load()).resolves.toBeNull();
  });
});
