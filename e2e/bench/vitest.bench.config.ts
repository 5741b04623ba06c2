// The browser benchmarks: one file after another, printing straight to the terminal. Not part of the
// test suite.
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: new URL("..", import.meta.url).pathname,
  test: {
    include: ["bench/**/*.bench.ts"],
    fileParallelism: false,
    disableConsoleIntercept: true,
    testTimeout: 400_000,
    hookTimeout: 180_000,
  },
});
