// The benchmarks run with the interface's own build settings (aliases, defines) but on Node, one file
// after another, printing straight to the terminal. They are not part of the test suite.
import { defineConfig } from "vitest/config";
import base from "../vite.config.ts";

export default defineConfig({
  ...base,
  root: new URL("..", import.meta.url).pathname,
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    fileParallelism: false,
    disableConsoleIntercept: true,
    testTimeout: 180_000,
    hookTimeout: 120_000,
  },
});
