// The interface's one cache of the runtime's conversation list, shared by the frame, the chat view and
// the settings archive. Refreshes are coalesced: a burst of requests causes at most one more listing.
import type { ConversationSummary } from "@/lib/ai";
import * as runtime from "@/lib/ai";
import { createSubscribers } from "./subscribers";

export type ConversationsSnapshot = {
  /** Newest first by `updatedAt`. */
  conversations: readonly ConversationSummary[];
  /** Set by the first successful listing. */
  loaded: boolean;
};

export type ConversationsRuntime = {
  hasHost: () => boolean;
  list: () => Promise<ConversationSummary[]>;
  remove: (id: string) => Promise<unknown>;
  setArchived: (id: string, archived: boolean) => Promise<unknown>;
};

export type ConversationsStore = {
  snapshot: () => ConversationsSnapshot;
  subscribe: (listener: () => void) => () => void;
  refresh: () => Promise<void>;
  remove: (id: string) => Promise<void>;
  setArchived: (id: string, archived: boolean) => Promise<void>;
};

export function sortByUpdatedAt(list: readonly ConversationSummary[]): ConversationSummary[] {
  return [...list].sort((a, b) => b.updatedAt - a.updatedAt);
}

export function createConversationsStore(source: ConversationsRuntime): ConversationsStore {
  let state: ConversationsSnapshot = { conversations: [], loaded: false };
  let inFlight: Promise<void> | null = null;
  let rerun = false;
  const subscribers = createSubscribers();

  const publish = (next: ConversationsSnapshot) => {
    state = next;
    subscribers.notify();
  };

  const run = async () => {
    do {
      rerun = false;
      try {
        const list = await source.list();
        publish({ conversations: sortByUpdatedAt(Array.isArray(list) ? list : []), loaded: true });
      } catch {
        // A failed listing keeps the previous list.
      }
    } while (rerun);
  };

  const refresh = (): Promise<void> => {
    if (!source.hasHost()) return Promise.resolve();
    if (inFlight) {
      rerun = true;
      return inFlight;
    }
    inFlight = run().finally(() => {
      inFlight = null;
    });
    return inFlight;
  };

  const refreshLater = () => {
    void refresh();
  };

  return {
    snapshot: () => state,
    subscribe: subscribers.subscribe,
    refresh,
    async remove(id) {
      await source.remove(id);
      publish({ ...state, conversations: state.conversations.filter((c) => c.id !== id) });
      refreshLater();
    },
    async setArchived(id, archived) {
      await source.setArchived(id, archived);
      publish({
        ...state,
        conversations: state.conversations.map((c) => (c.id === id ? { ...c, archived } : c)),
      });
      refreshLater();
    },
  };
}

export const conversationsStore = createConversationsStore({
  hasHost: runtime.hasDesktopHost,
  list: runtime.listConversations,
  remove: runtime.deleteConversation,
  setArchived: runtime.setConversationArchived,
});
