// Subscription to the runtime's host events: its own events, its standard-error lines and its exit.
import { type HostBridge, requireDesktopBridge } from "../host-bridge";
import { toAiRuntimeError } from "./errors";
import type { RuntimeEventPayload } from "./types";

export const RUNTIME_EVENT = "ai://event";
export const RUNTIME_STDERR = "ai://stderr";
export const RUNTIME_EXIT = "ai://exit";

export type RuntimeEventHandlers = {
  onEvent: (event: RuntimeEventPayload) => void;
  onStderr?: (line: string) => void;
  onExit?: (reason: string) => void;
};

export type Unsubscribe = () => Promise<void>;

function member(payload: unknown, key: string): string {
  const value =
    typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>)[key] : "";
  return typeof value === "string" ? value : String(value ?? "");
}

/**
 * Registers the three listeners together and resolves once all are registered. The answer removes all
 * three; events that arrive after it reach no handler. If one registration fails the others are removed.
 */
export async function subscribeRuntimeEvents(handlers: RuntimeEventHandlers): Promise<Unsubscribe> {
  let active = true;
  const listeners: [string, (payload: unknown) => void][] = [
    [RUNTIME_EVENT, (payload) => handlers.onEvent(payload as RuntimeEventPayload)],
    [RUNTIME_STDERR, (payload) => handlers.onStderr?.(member(payload, "line"))],
    [RUNTIME_EXIT, (payload) => handlers.onExit?.(member(payload, "reason"))],
  ];

  let bridge: HostBridge;
  try {
    bridge = requireDesktopBridge();
  } catch (error) {
    throw toAiRuntimeError(error);
  }

  const registered = await Promise.allSettled(
    listeners.map(([event, handle]) =>
      bridge.listen(event, (payload) => {
        if (active) handle(payload);
      }),
    ),
  );

  const removeAll = async (): Promise<void> => {
    active = false;
    await Promise.all(
      registered.map((outcome, index) => {
        const event = listeners[index]?.[0];
        if (outcome.status !== "fulfilled" || event === undefined) return undefined;
        return bridge.unlisten(event, outcome.value).catch(() => undefined);
      }),
    );
  };

  const failed = registered.find((outcome) => outcome.status === "rejected");
  if (failed) {
    await removeAll();
    throw toAiRuntimeError((failed as PromiseRejectedResult).reason);
  }
  return removeAll;
}
