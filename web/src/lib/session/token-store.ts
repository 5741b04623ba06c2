// Where the session token lives: the host's credential store in desktop mode, the tab's session
// storage in browser mode. A token that an earlier installation left in local storage moves
// there at start and leaves local storage.
import type { HostBridge } from "../host-bridge";

export const SESSION_TOKEN_KEY = "varnel.desktop.sessionToken";

export type TokenStore = {
  /** The stored token (a blank one counts as none); moves a left-over local-storage token first. */
  load(): Promise<string | null>;
  save(token: string): Promise<void>;
  remove(): Promise<void>;
  /** False when the secret is kept for this run only (no credential store answered). */
  persistent(): boolean;
  /** Calls back when `persistent` changes; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
};

const neverChanges = () => () => {};

function nonBlank(value: string | null | undefined): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

function safeGet(storage: Storage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function safeSet(storage: Storage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // a failed write is ignored
  }
}

function safeRemove(storage: Storage | null, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    // ignored as well
  }
}

export function browserTokenStore(session: Storage | null, local: Storage | null): TokenStore {
  return {
    async load() {
      const leftOver = nonBlank(safeGet(local, SESSION_TOKEN_KEY));
      if (safeGet(local, SESSION_TOKEN_KEY) !== null) safeRemove(local, SESSION_TOKEN_KEY);
      if (leftOver) safeSet(session, SESSION_TOKEN_KEY, leftOver);
      return nonBlank(safeGet(session, SESSION_TOKEN_KEY));
    },
    async save(token) {
      safeSet(session, SESSION_TOKEN_KEY, token);
    },
    async remove() {
      safeRemove(session, SESSION_TOKEN_KEY);
    },
    persistent: () => true,
    subscribe: neverChanges,
  };
}

type CredentialAnswer = { value?: unknown; persistent?: unknown };

export function desktopTokenStore(bridge: HostBridge, local: Storage | null): TokenStore {
  let persistent = true;
  const listeners = new Set<() => void>();
  const call = async (command: string, args: Record<string, unknown>): Promise<CredentialAnswer> => {
    const answer = (await bridge.invoke(command, { key: SESSION_TOKEN_KEY, ...args })) as CredentialAnswer;
    if (answer && typeof answer.persistent === "boolean" && answer.persistent !== persistent) {
      persistent = answer.persistent;
      for (const listener of [...listeners]) listener();
    }
    return answer ?? {};
  };
  return {
    async load() {
      const leftOver = nonBlank(safeGet(local, SESSION_TOKEN_KEY));
      if (leftOver) {
        try {
          await call("credential_write", { value: leftOver });
          safeRemove(local, SESSION_TOKEN_KEY);
        } catch {
          // keep it where it is until a later start can move it
          return leftOver;
        }
      } else if (safeGet(local, SESSION_TOKEN_KEY) !== null) {
        safeRemove(local, SESSION_TOKEN_KEY);
      }
      try {
        const answer = await call("credential_read", {});
        return typeof answer.value === "string" ? nonBlank(answer.value) : null;
      } catch {
        return null; // an unreadable store counts as "not set"
      }
    },
    async save(token) {
      await call("credential_write", { value: token }).catch(() => undefined);
    },
    async remove() {
      await call("credential_delete", {}).catch(() => undefined);
    },
    persistent: () => persistent,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** In-memory store for tests and for starts without any storage. */
export function memoryTokenStore(initial: string | null = null): TokenStore & { current(): string | null } {
  let token = initial;
  return {
    async load() {
      return nonBlank(token);
    },
    async save(value) {
      token = value;
    },
    async remove() {
      token = null;
    },
    persistent: () => true,
    subscribe: neverChanges,
    current: () => token,
  };
}
