// A no-op stand-in for "@opentelemetry/api", which a provider SDK imports for optional tracing.
// The runtime records no traces, so every span is inert and every context is the empty one.
const span = {
  setAttribute: () => span,
  setAttributes: () => span,
  addEvent: () => span,
  setStatus: () => span,
  recordException: () => {},
  updateName: () => span,
  end: () => {},
  isRecording: () => false,
  spanContext: () => ({ traceId: "", spanId: "", traceFlags: 0 }),
};
const tracer = {
  startSpan: () => span,
  startActiveSpan: (...args) => args[args.length - 1](span),
};
const provider = { getTracer: () => tracer };
export const SpanStatusCode = { UNSET: 0, OK: 1, ERROR: 2 };
export const SpanKind = { INTERNAL: 0, SERVER: 1, CLIENT: 2, PRODUCER: 3, CONSUMER: 4 };
export const context = {
  active: () => ({}),
  with: (_ctx, fn, thisArg, ...args) => fn.apply(thisArg, args),
};
export const trace = {
  getTracerProvider: () => provider,
  getTracer: () => tracer,
  setSpan: (ctx) => ctx,
  getSpan: () => undefined,
  getActiveSpan: () => undefined,
};
export const propagation = { getBaggage: () => undefined, inject: () => {}, extract: (ctx) => ctx };
export default { trace, context, propagation, SpanStatusCode, SpanKind };
