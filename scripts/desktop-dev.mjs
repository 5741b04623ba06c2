// Development mode: the interface's dev server on port 1420 and the host built to load it.
import { spawn, spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("..", import.meta.url));
const built = spawnSync("make", ["-C", root, "host-dev"], { stdio: "inherit" });
if (built.status !== 0) process.exit(built.status ?? 1);

const vite = spawn("pnpm", ["--filter", "@varnel/web", "dev"], { cwd: root, stdio: "inherit" });
const host = spawn(`${root}build/dev/host/varnel`, [], { cwd: root, stdio: "inherit" });
const stop = () => {
  vite.kill("SIGTERM");
  host.kill("SIGTERM");
};
host.on("exit", (code) => {
  vite.kill("SIGTERM");
  process.exitCode = code ?? 0;
});
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
