// The two parts of pi-coding-agent the runtime uses — its credential store and model registry —
// and its version, imported from their own modules. The package's main entry also loads its
// terminal interface, which would double the time the engine takes to load.
export { VERSION } from "../../node_modules/@mariozechner/pi-coding-agent/dist/config.js";
export { AuthStorage } from "../../node_modules/@mariozechner/pi-coding-agent/dist/core/auth-storage.js";
export { ModelRegistry } from "../../node_modules/@mariozechner/pi-coding-agent/dist/core/model-registry.js";
