// The AI runtime's entry point: a line-protocol server on standard input and output.
import { LineSplitter } from "./protocol/line-splitter";

type Request = { id?: unknown; method?: unknown; params?: unknown };

function writeLine(value: unknown): void {
  process.stdout.write(`${JSON.stringify(value)}\n`);
}

function answer(line: string): void {
  let request: Request;
  try {
    request = JSON.parse(line) as Request;
  } catch {
    process.stderr.write("ignored a line that is not JSON\n");
    return;
  }
  if (typeof request.id !== "string") return;
  writeLine({
    kind: "response",
    id: request.id,
    ok: false,
    error: { code: "bad_request", message: `未知方法：${String(request.method)}` },
  });
}

const splitter = new LineSplitter();
process.stdin.on("data", (chunk: Buffer) => splitter.push(chunk).forEach(answer));
process.stdin.on("end", () => splitter.end().forEach(answer));
