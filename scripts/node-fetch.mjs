// Puts a Node.js executable at resources/node-runtime/node for the desktop host to run the AI
// runtime with. Nothing can be downloaded here, so it copies the Node.js running this script.
import { chmodSync, copyFileSync, mkdirSync, statSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";

const target = fileURLToPath(new URL("../resources/node-runtime/node", import.meta.url));
mkdirSync(dirname(target), { recursive: true });
const fresh = (() => {
  try {
    return statSync(target).mtimeMs >= statSync(process.execPath).mtimeMs;
  } catch {
    return false;
  }
})();
if (!fresh) {
  copyFileSync(process.execPath, target);
  chmodSync(target, 0o755);
}
console.log(`node-runtime: ${target} (Node.js ${process.version})`);
