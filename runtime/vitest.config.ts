import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/**/*.test.ts", "tests/**/*.test.ts"],
    setupFiles: ["tests/fixtures/remove-config-dirs.ts"],
    testTimeout: 20_000,
  },
});
