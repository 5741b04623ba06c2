// The lines between the desktop host and the runtime: one JSON object per line, requests on the
// runtime's standard input, responses and events on its standard output.
import type { RuntimeEvent } from "./runtime-events";
import type { RuntimeMethod, RuntimeParams, RuntimeResult } from "./runtime-methods";

/** The failure codes the runtime answers with; the host adds "host_error", the interface "internal". */
export type RuntimeErrorCode =
  "bad_request" | "not_configured" | "model_error" | "cancelled" | "internal" | "not_found";

/** A failure record as the host hands it to the interface. */
export type RuntimeFailure = { code: string; message: string; detail?: string };

export type RuntimeRequest<M extends RuntimeMethod = RuntimeMethod> = {
  id: string;
  method: M;
  params: RuntimeParams<M>;
};

export type RuntimeResponse<M extends RuntimeMethod = RuntimeMethod> =
  | { kind: "response"; id: string; ok: true; result: RuntimeResult<M> | null }
  | { kind: "response"; id: string; ok: false; error: RuntimeFailure };

export type RuntimeEventLine = { kind: "event" } & RuntimeEvent;
