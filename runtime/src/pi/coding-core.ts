// The two parts of pi-coding-agent the runtime uses — its credential store and model registry —
// and its version, imported from their own modules. The package's main entry also loads its
// terminal interface, which would double the time the engine takes to load. The package exports
// only that entry, so tsconfig.json's `paths` maps these module names to its files (esbuild
// reads the same mapping).
export { VERSION } from "@mariozechner/pi-coding-agent/dist/config.js";
export { AuthStorage } from "@mariozechner/pi-coding-agent/dist/core/auth-storage.js";
export { ModelRegistry } from "@mariozechner/pi-coding-agent/dist/core/model-registry.js";
