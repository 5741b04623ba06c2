import { describe, expect, it } from "vitest";
import type { ConversationSummary, Project } from "@/lib/ai";
import { createConversationsStore } from "./conversations-store";
import {
  ACTIVE_PROJECT_KEY,
  type ActiveProject,
  activeAfterListing,
  type ChoiceStorage,
  createProjectStore,
} from "./project-store";

function conv(id: string, updatedAt: number, extra: Partial<ConversationSummary> = {}): ConversationSummary {
  return { id, title: id, preview: "", updatedAt, ...extra };
}

function project(id: string, archived = false): Project {
  return { id, name: id, dir: `/p/${id}`, archived, conversationCount: 0 };
}

/** A listing the test releases by hand, to hold a refresh in flight. */
function heldListing<T>(value: () => T) {
  const waiting: (() => void)[] = [];
  let calls = 0;
  return {
    get calls() {
      return calls;
    },
    list: () => {
      calls += 1;
      return new Promise<T>((resolve) => waiting.push(() => resolve(value())));
    },
    release() {
      for (const resolve of waiting.splice(0)) resolve();
    },
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("conversations store", () => {
  it("runs exactly one more listing for any number of requests during a running one", async () => {
    let list = [conv("a", 1), conv("b", 3)];
    const held = heldListing(() => list);
    const store = createConversationsStore({
      hasHost: () => true,
      list: held.list,
      remove: async () => true,
      setArchived: async () => undefined,
    });
    let notified = 0;
    store.subscribe(() => notified++);
    const first = store.refresh();
    const more = [1, 2, 3, 4, 5].map(() => store.refresh());
    expect(held.calls).toBe(1);
    held.release();
    await flush();
    expect(held.calls).toBe(2);
    list = [conv("c", 2), ...list];
    held.release();
    await Promise.all([first, ...more]);
    expect(held.calls).toBe(2);
    expect(notified).toBe(2);
    expect(store.snapshot()).toEqual({
      loaded: true,
      conversations: [conv("b", 3), conv("c", 2), conv("a", 1)],
    });
  });

  it("stays empty and unloaded without a desktop host, and keeps the list when a listing fails", async () => {
    let fail = false;
    let calls = 0;
    const source = {
      hasHost: () => true,
      list: async () => {
        calls += 1;
        if (fail) throw new Error("down");
        return [conv("a", 1)];
      },
      remove: async () => true,
      setArchived: async () => undefined,
    };
    const browser = createConversationsStore({ ...source, hasHost: () => false });
    await browser.refresh();
    expect(browser.snapshot()).toEqual({ conversations: [], loaded: false });
    expect(calls).toBe(0);

    const store = createConversationsStore(source);
    await store.refresh();
    fail = true;
    await store.refresh();
    expect(store.snapshot()).toEqual({ conversations: [conv("a", 1)], loaded: true });
  });

  it("updates the local entry at once after delete and archive, then refreshes", async () => {
    const calls: string[] = [];
    const store = createConversationsStore({
      hasHost: () => true,
      list: () => {
        calls.push("list");
        // The first listing answers; later ones never do, so the test sees the local change alone.
        return calls.length === 1
          ? Promise.resolve([conv("a", 2, { archived: true }), conv("b", 1)])
          : new Promise<ConversationSummary[]>(() => undefined);
      },
      remove: async (id) => calls.push(`remove ${id}`),
      setArchived: async (id, flag) => {
        calls.push(`archive ${id} ${flag}`);
      },
    });
    await store.refresh();
    await store.setArchived("a", false);
    expect(store.snapshot().conversations[0]).toEqual(conv("a", 2, { archived: false }));
    await store.remove("b");
    expect(store.snapshot().conversations.map((c) => c.id)).toEqual(["a"]);
    expect(calls).toEqual(["list", "archive a false", "list", "remove b"]);
  });

  it("lets a failed delete reach the caller and keeps the entry", async () => {
    const store = createConversationsStore({
      hasHost: () => true,
      list: async () => [conv("a", 1)],
      remove: async () => {
        throw new Error("refused");
      },
      setArchived: async () => undefined,
    });
    await store.refresh();
    await expect(store.remove("a")).rejects.toThrow("refused");
    expect(store.snapshot().conversations).toHaveLength(1);
  });
});

describe("activeAfterListing", () => {
  const none: ActiveProject = { id: null, chosen: false };
  it.each<[string, ActiveProject, Project[], ActiveProject]>([
    ["first use picks the first open project", none, [project("A"), project("B")], { id: "A", chosen: true }],
    ["first use skips archived ones", none, [project("A", true), project("B")], { id: "B", chosen: true }],
    ["first use without projects stays unchosen", none, [], none],
    ["a chosen none stays none", { id: null, chosen: true }, [project("A")], { id: null, chosen: true }],
    [
      "a listed choice stays",
      { id: "B", chosen: true },
      [project("A"), project("B")],
      { id: "B", chosen: true },
    ],
    [
      "a vanished choice falls to none",
      { id: "Z", chosen: true },
      [project("A")],
      { id: null, chosen: true },
    ],
    [
      "an archived choice falls to none",
      { id: "A", chosen: true },
      [project("A", true)],
      { id: null, chosen: true },
    ],
  ])("%s", (_name, active, projects, expected) => {
    expect(activeAfterListing(active, projects)).toEqual(expected);
  });
});

describe("project store", () => {
  function memoryStorage(initial?: string): ChoiceStorage & { value: string | null } {
    return {
      value: initial ?? null,
      getItem(key) {
        return key === ACTIVE_PROJECT_KEY ? this.value : null;
      },
      setItem(_key, value) {
        this.value = value;
      },
    };
  }

  function setup(projects: Project[], stored?: string) {
    let listing = projects;
    const calls: string[] = [];
    const storage = memoryStorage(stored);
    const conversationRefreshes: number[] = [];
    const store = createProjectStore(
      {
        hasHost: () => true,
        list: async () => {
          calls.push("list");
          return { projects: listing, tempDir: "/tmp/x" };
        },
        create: async ({ dir, name }) => {
          const made = { ...project(name), dir };
          listing = [...listing, made];
          return made;
        },
        update: async (record) => ({ ...project(record.id), ...record }),
        remove: async (id) => {
          listing = listing.filter((p) => p.id !== id);
          return { unassignedConversations: 3 };
        },
        setArchived: async (id, archived) => {
          listing = listing.map((p) => (p.id === id ? { ...p, archived } : p));
          return { ...project(id), archived };
        },
      },
      storage,
      { refresh: async () => void conversationRefreshes.push(1) },
    );
    return { store, storage, calls, conversationRefreshes };
  }

  it.each<[string, string | undefined, string | null, string | null]>([
    ["no stored choice: the first project", undefined, "A", "A"],
    ["stored empty text: none", "", null, ""],
    ["stored B: B", "B", "B", "B"],
  ])("first refresh with %s", async (_name, stored, activeId, storedAfter) => {
    const { store, storage } = setup([project("A"), project("B")], stored);
    await store.refresh();
    expect(store.snapshot().active.id).toBe(activeId);
    expect(storage.value).toBe(storedAfter);
    expect(store.snapshot().loaded).toBe(true);
  });

  it("archiving or deleting the active project makes none active", async () => {
    const { store, conversationRefreshes } = setup([project("A"), project("B")]);
    await store.refresh();
    await store.setArchived("A", true);
    expect(store.snapshot().active).toEqual({ id: null, chosen: true });
    store.setActive("B");
    expect(store.activeProject()?.id).toBe("B");
    await expect(store.remove("B")).resolves.toEqual({ unassignedConversations: 3 });
    expect(store.snapshot().active.id).toBeNull();
    expect(conversationRefreshes).toHaveLength(1);
  });

  it("makes a created project active and lists it", async () => {
    const { store } = setup([project("A")]);
    await store.refresh();
    const made = await store.create({ dir: "/home/u/n", name: "N" });
    expect(store.snapshot().active.id).toBe(made.id);
    expect(store.activeProject()?.dir).toBe("/home/u/n");
  });

  it("tells listeners only when the active choice changes", async () => {
    const { store } = setup([project("A")], "A");
    await store.refresh();
    let told = 0;
    store.subscribe(() => told++);
    store.setActive("A");
    expect(told).toBe(0);
    store.setActive(null);
    expect(told).toBe(1);
  });

  it("is loaded and empty without a desktop host, calling nothing", async () => {
    let called = false;
    const store = createProjectStore(
      {
        hasHost: () => false,
        list: async () => {
          called = true;
          return { projects: [], tempDir: "" };
        },
        create: async () => project("x"),
        update: async () => project("x"),
        remove: async () => ({ unassignedConversations: 0 }),
        setArchived: async () => project("x"),
      },
      null,
      { refresh: async () => undefined },
    );
    await store.refresh();
    expect(store.snapshot()).toMatchObject({ loaded: true, listing: { projects: [] } });
    expect(called).toBe(false);
  });

  it("counts unreadable storage as no choice and keeps the listing when a pass fails", async () => {
    const storage: ChoiceStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    let fail = false;
    const store = createProjectStore(
      {
        hasHost: () => true,
        list: async () => {
          if (fail) throw new Error("down");
          return { projects: [project("A")], tempDir: "/t" };
        },
        create: async () => project("x"),
        update: async () => project("x"),
        remove: async () => ({ unassignedConversations: 0 }),
        setArchived: async () => project("x"),
      },
      storage,
      { refresh: async () => undefined },
    );
    await store.refresh();
    expect(store.snapshot().active).toEqual({ id: "A", chosen: true });
    fail = true;
    await store.refresh();
    expect(store.snapshot().listing.projects).toHaveLength(1);
  });
});
