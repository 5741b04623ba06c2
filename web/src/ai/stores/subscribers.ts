// The subscribe half of every store a view reads with `useSyncExternalStore`: listeners come and go,
// and one call tells them all that the store's snapshot changed. A listener that unsubscribes while
// being told does not disturb the others.
export type Subscribers = {
  subscribe: (listener: () => void) => () => void;
  notify: () => void;
};

export function createSubscribers(): Subscribers {
  const listeners = new Set<() => void>();
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    notify() {
      for (const listener of [...listeners]) listener();
    },
  };
}
