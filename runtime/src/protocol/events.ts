// Event lines: objects with kind "event" pushed to the host whenever the runtime has news.
import { writeProtocolLine } from "./stdout-guard";

export type RuntimeEvent = { type: string } & Record<string, unknown>;

export type EventSink = (event: RuntimeEvent) => void;

export const emitEvent: EventSink = (event) => writeProtocolLine({ kind: "event", ...event });
