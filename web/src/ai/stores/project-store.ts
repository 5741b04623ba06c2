// The interface's one cache of the runtime's projects and the active project, the one a new
// conversation starts in. The active choice survives restarts in browser storage.
import type { Project, ProjectListing } from "@/lib/ai";
import * as runtime from "@/lib/ai";
import { type ConversationsStore, conversationsStore } from "./conversations-store";
import { createSubscribers } from "./subscribers";

export const ACTIVE_PROJECT_KEY = "varnel.desktop.activeProject";

export type ActiveProject = {
  /** null: work without a project. */
  id: string | null;
  /** False until the user (or the first refresh) ever chose. */
  chosen: boolean;
};

export type ProjectSnapshot = {
  listing: ProjectListing;
  loaded: boolean;
  active: ActiveProject;
};

export type ProjectRuntime = {
  hasHost: () => boolean;
  list: () => Promise<ProjectListing>;
  create: (record: { dir: string; name: string }) => Promise<Project>;
  update: (record: { id: string; name?: string; dir?: string }) => Promise<Project>;
  remove: (id: string) => Promise<{ unassignedConversations: number }>;
  setArchived: (id: string, archived: boolean) => Promise<Project>;
};

/** The few calls of browser storage the store makes; failures are the store's to swallow. */
export type ChoiceStorage = {
  getItem: (key: string) => string | null;
  setItem: (key: string, value: string) => void;
};

export type ProjectStore = {
  snapshot: () => ProjectSnapshot;
  subscribe: (listener: () => void) => () => void;
  refresh: () => Promise<void>;
  setActive: (id: string | null) => void;
  create: (record: { dir: string; name: string }) => Promise<Project>;
  update: (record: { id: string; name?: string; dir?: string }) => Promise<Project>;
  remove: (id: string) => Promise<{ unassignedConversations: number }>;
  setArchived: (id: string, archived: boolean) => Promise<Project>;
  activeProject: () => Project | null;
};

function readChoice(storage: ChoiceStorage | null): ActiveProject {
  try {
    const stored = storage?.getItem(ACTIVE_PROJECT_KEY) ?? null;
    if (stored === null) return { id: null, chosen: false };
    return { id: stored === "" ? null : stored, chosen: true };
  } catch {
    return { id: null, chosen: false };
  }
}

/** The active choice after a listing: a vanished or archived project falls back to none; a first use picks the first. */
export function activeAfterListing(active: ActiveProject, projects: readonly Project[]): ActiveProject {
  const open = projects.filter((p) => !p.archived);
  if (active.chosen) {
    if (active.id !== null && !open.some((p) => p.id === active.id)) return { id: null, chosen: true };
    return active;
  }
  const first = open[0];
  return first ? { id: first.id, chosen: true } : active;
}

export function createProjectStore(
  source: ProjectRuntime,
  storage: ChoiceStorage | null,
  conversations: Pick<ConversationsStore, "refresh">,
): ProjectStore {
  let state: ProjectSnapshot = {
    listing: { projects: [], tempDir: "" },
    loaded: false,
    active: readChoice(storage),
  };
  let inFlight: Promise<void> | null = null;
  let rerun = false;
  const subscribers = createSubscribers();

  const publish = (next: ProjectSnapshot) => {
    state = next;
    subscribers.notify();
  };

  const applyActive = (active: ActiveProject) => {
    if (active.id === state.active.id && active.chosen === state.active.chosen) return;
    try {
      storage?.setItem(ACTIVE_PROJECT_KEY, active.id ?? "");
    } catch {
      // Storage that refuses the write leaves the choice for this run only.
    }
    publish({ ...state, active });
  };

  const run = async () => {
    do {
      rerun = false;
      try {
        const listing = await source.list();
        const projects = Array.isArray(listing?.projects) ? listing.projects : [];
        publish({ ...state, listing: { projects, tempDir: listing?.tempDir ?? "" }, loaded: true });
        applyActive(activeAfterListing(state.active, projects));
      } catch {
        if (!state.loaded) publish({ ...state, loaded: true });
      }
    } while (rerun);
  };

  const refresh = (): Promise<void> => {
    if (!source.hasHost()) {
      if (!state.loaded) publish({ ...state, loaded: true });
      return Promise.resolve();
    }
    if (inFlight) {
      rerun = true;
      return inFlight;
    }
    inFlight = run().finally(() => {
      inFlight = null;
    });
    return inFlight;
  };

  const setActive = (id: string | null) => {
    if (id === state.active.id && state.active.chosen) return;
    applyActive({ id, chosen: true });
  };

  return {
    snapshot: () => state,
    subscribe: subscribers.subscribe,
    refresh,
    setActive,
    async create(record) {
      const project = await source.create(record);
      setActive(project.id);
      await refresh();
      return project;
    },
    async update(record) {
      const project = await source.update(record);
      void refresh();
      void conversations.refresh();
      return project;
    },
    async remove(id) {
      const result = await source.remove(id);
      if (state.active.id === id) setActive(null);
      await refresh();
      void conversations.refresh();
      return result;
    },
    async setArchived(id, archived) {
      const project = await source.setArchived(id, archived);
      if (archived && state.active.id === id) setActive(null);
      await refresh();
      return project;
    },
    activeProject() {
      const id = state.active.id;
      return id === null ? null : (state.listing.projects.find((p) => p.id === id) ?? null);
    },
  };
}

function browserStorage(): ChoiceStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export const projectStore = createProjectStore(
  {
    hasHost: runtime.hasDesktopHost,
    list: runtime.listProjects,
    create: runtime.createProject,
    update: runtime.updateProject,
    remove: runtime.deleteProject,
    setArchived: runtime.setProjectArchived,
  },
  browserStorage(),
  conversationsStore,
);
