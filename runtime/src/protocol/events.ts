// Event lines: objects with kind "event" pushed to the host whenever the runtime has news. The
// events themselves are the protocol package's union, so every emitter is checked against it.
import type { RuntimeEvent, RuntimeEventLine } from "@varnel/protocol";
import { writeProtocolLine } from "./stdout-guard";

export type { RuntimeEvent };

export type EventSink = (event: RuntimeEvent) => void;

export const emitEvent: EventSink = (event) => {
  const line: RuntimeEventLine = { kind: "event", ...event };
  writeProtocolLine(line);
};

/** The fields an event of type `T` carries besides its type and the routing keys `K`. */
export type EventFields<T extends RuntimeEvent["type"], K extends string> = Omit<
  Extract<RuntimeEvent, { type: T }>,
  "type" | K
>;

/** A helper's fields argument, which may be left out when the event has no required field. */
export type OptionalWhenEmpty<F> = object extends F ? [fields?: F] : [fields: F];
