import { readFileSync } from "node:fs";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The default server address is a build setting (VARNEL_DEFAULT_SERVER_URL).
const defaultServerUrl = process.env.VARNEL_DEFAULT_SERVER_URL ?? "http://localhost:3000";
// The product's one version is the CMake project's, as the host and the server use it.
const cmakeLists = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
const version = /^project\(\s*varnel\s+VERSION\s+(\d+\.\d+\.\d+)/m.exec(cmakeLists)?.[1];
if (!version) throw new Error("CMakeLists.txt: no `project(varnel VERSION x.y.z` line");
const buildInfo = { version, builtAt: new Date().toISOString(), channel: "desktop" };

// Output: one main script, one stylesheet, the KaTeX fonts, and the Word writer (docx) in a chunk
// of its own that only the Word export loads.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { "@": new URL("./src", import.meta.url).pathname } },
  define: {
    __VARNEL_DEFAULT_SERVER_URL__: JSON.stringify(defaultServerUrl),
    __VARNEL_BUILD_INFO__: JSON.stringify(buildInfo),
  },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 2048,
    cssCodeSplit: false,
    // Fonts stay files: the pages' content policy loads fonts from our own origin only, and a small
    // font inlined as a data: address was refused on every page.
    assetsInlineLimit: (file) => (/\.(woff2?|ttf)$/.test(file) ? false : undefined),
    // The page names its scripts outright. A preload link for them only fetched each one a second
    // time in the desktop window; a screen's chunk still fetches its imports alongside.
    modulePreload: {
      polyfill: false,
      resolveDependencies: (_file, deps, { hostType }) => (hostType === "html" ? [] : deps),
    },
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            // The entry and everything it imports, as one file: left alone, the bundler splits off
            // every module a screen's chunk shares, and the start fetches and parses dozens.
            { name: "main", test: (id: string) => id.endsWith("/src/main.tsx") },
            {
              name: "docx",
              test: /[\\/]node_modules[\\/](\.pnpm[\\/][^\\/]+[\\/]node_modules[\\/])?docx[\\/]/,
            },
            // The chart library (the analysis and the dashboard's overview) and the workbook writer
            // (the analysis's Excel export), each in a chunk of its own that only they load.
            {
              name: "charts",
              test: /[\\/]node_modules[\\/](\.pnpm[\\/][^\\/]+[\\/]node_modules[\\/])?(echarts|zrender)[\\/]/,
            },
            {
              name: "exceljs",
              test: /[\\/]node_modules[\\/](\.pnpm[\\/][^\\/]+[\\/]node_modules[\\/])?exceljs[\\/]/,
            },
          ],
        },
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "tests/**/*.test.{ts,tsx}"],
  },
});
