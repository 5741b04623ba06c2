// The AI runtime's entry point: a line-protocol server on standard input and output, or with
// "--ai-key" the command-line credential tool.
import "./protocol/stdout-guard";
import "./compile-cache";
import { runKeyCommand } from "./cli/ai-key";
import { methodTable } from "./methods/table";
import { serveStdio } from "./protocol/server";
import { runtimePaths } from "./state/paths";
import { ensurePrivateDirSync } from "./state/private-files";

const args = process.argv.slice(2);
if (args[0] === "--ai-key") {
  runKeyCommand(args.slice(1)).then(
    (code) => process.exit(code),
    (error: unknown) => {
      process.stderr.write(`${error instanceof Error ? error.message : String(error)}\n`);
      process.exit(1);
    },
  );
} else {
  const paths = runtimePaths();
  for (const dir of [paths.configDir, paths.sessionDir, paths.stateDir]) ensurePrivateDirSync(dir);
  process.stdout.on("error", () => process.exit(0));
  // Diagnostics are best effort: a closed standard error must not end the runtime.
  process.stderr.on("error", () => {});
  // A failure inside background work (a chat, a skill) is reported where it happened; anything
  // that escapes is logged instead of ending the runtime.
  process.on("unhandledRejection", (reason) => {
    process.stderr.write(
      `runtime: unhandled rejection: ${reason instanceof Error ? reason.stack : String(reason)}\n`,
    );
  });
  serveStdio(methodTable(), () => setImmediate(() => process.exit(0)));
}
