// Keeps standard output for protocol lines only. Library code may call console.* or write to
// process.stdout; all of that is redirected to standard error, where the host shows it as
// diagnostics. Import this module before anything else.
import { format } from "node:util";

const protocolWrite = process.stdout.write.bind(process.stdout);

const toStderr = (...args: unknown[]): void => {
  process.stderr.write(`${format(...args)}\n`);
};
console.log = toStderr;
console.info = toStderr;
console.debug = toStderr;
console.warn = toStderr;
console.error = toStderr;
console.trace = toStderr;
console.dir = (value: unknown) => toStderr(value);
process.stdout.write = ((chunk: unknown, ...rest: unknown[]) =>
  (process.stderr.write as (...a: unknown[]) => boolean)(chunk, ...rest)) as typeof process.stdout.write;

/** Writes one protocol line (a JSON object) to the real standard output. */
export function writeProtocolLine(value: unknown): void {
  protocolWrite(`${JSON.stringify(value)}\n`);
}
