import { defineConfig } from "vitest/config";

// Browser and window tests share one machine: run files one after another.
export default defineConfig({
  test: {
    include: ["tests/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
