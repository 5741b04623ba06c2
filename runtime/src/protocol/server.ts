// The line-protocol server: one JSON request per line on standard input, exactly one response
// line per request id on standard output, within the host's 60-second limit.
import { RuntimeError } from "./errors";
import { LineSplitter } from "./line-splitter";
import { writeProtocolLine } from "./stdout-guard";

export type MethodHandler = (params: unknown) => Promise<unknown> | unknown;
export type MethodTable = Record<string, MethodHandler>;

/** Answers that take longer than this are failed so the host never waits out its own limit. */
const ANSWER_LIMIT_MS = 55_000;

type ErrorBody = { code: string; message: string; detail?: string };

function errorBody(error: unknown): ErrorBody {
  if (error instanceof RuntimeError) {
    return error.detail === undefined
      ? { code: error.code, message: error.message }
      : { code: error.code, message: error.message, detail: error.detail };
  }
  const message = error instanceof Error ? error.message : String(error);
  return { code: "internal", message: message || "运行时内部错误" };
}

export async function answerRequest(methods: MethodTable, line: string): Promise<void> {
  let request: unknown;
  try {
    request = JSON.parse(line);
  } catch {
    process.stderr.write(`protocol: ignored a line that is not JSON (${line.length} bytes)\n`);
    return;
  }
  if (typeof request !== "object" || request === null || Array.isArray(request)) {
    process.stderr.write("protocol: ignored a request that is not an object\n");
    return;
  }
  const { id, method, params } = request as { id?: unknown; method?: unknown; params?: unknown };
  if (typeof id !== "string") {
    process.stderr.write("protocol: ignored a request without a text id\n");
    return;
  }
  const respond = (body: { ok: true; result: unknown } | { ok: false; error: ErrorBody }) =>
    writeProtocolLine({ kind: "response", id, ...body });

  if (typeof method !== "string" || method === "") {
    respond({ ok: false, error: { code: "bad_request", message: "请求缺少 method" } });
    return;
  }
  const handler = Object.hasOwn(methods, method) ? methods[method] : undefined;
  if (!handler) {
    respond({ ok: false, error: { code: "bad_request", message: `未知方法：${method}` } });
    return;
  }
  let timer: NodeJS.Timeout | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new RuntimeError("internal", `方法 ${method} 未能在时限内完成`)),
      ANSWER_LIMIT_MS,
    );
  });
  try {
    const result = await Promise.race([Promise.resolve().then(() => handler(params)), limit]);
    respond({ ok: true, result: result ?? null });
  } catch (error) {
    if (!(error instanceof RuntimeError)) {
      process.stderr.write(
        `protocol: ${method} failed: ${error instanceof Error ? error.stack : String(error)}\n`,
      );
    }
    respond({ ok: false, error: errorBody(error) });
  } finally {
    clearTimeout(timer);
  }
}

/** Serves requests from standard input until it ends; then calls onEnd. */
export function serveStdio(methods: MethodTable, onEnd: () => void): void {
  const splitter = new LineSplitter();
  const inFlight = new Set<Promise<void>>();
  const handle = (line: string) => {
    const answer = answerRequest(methods, line).finally(() => inFlight.delete(answer));
    inFlight.add(answer);
  };
  process.stdin.on("data", (chunk: Buffer) => splitter.push(chunk).forEach(handle));
  process.stdin.on("end", () => {
    splitter.end().forEach(handle);
    // Requests already read still get their answers before the runtime stops.
    void Promise.allSettled([...inFlight]).then(onEnd);
  });
}
