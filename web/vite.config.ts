import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The default server address is a build setting (VARNEL_DEFAULT_SERVER_URL).
const defaultServerUrl = process.env.VARNEL_DEFAULT_SERVER_URL ?? "http://localhost:3000";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { "@": new URL("./src", import.meta.url).pathname } },
  define: { __VARNEL_DEFAULT_SERVER_URL__: JSON.stringify(defaultServerUrl) },
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 2048 },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "tests/**/*.test.{ts,tsx}"],
  },
});
