import { describe, expect, it } from "vitest";
import { nextThemeMode, readThemeMode, resolveTheme, THEME_STORAGE_KEY, themeToggleTooltip } from "./theme";

describe("theme", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["sepia", "system"],
    [null, "system"],
  ])("reads the stored mode %j as %s", (stored, mode) => {
    if (stored === null) localStorage.removeItem(THEME_STORAGE_KEY);
    else localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readThemeMode()).toBe(mode);
  });

  it("cycles light → dark → system → light and resolves system by the platform", () => {
    expect([nextThemeMode("light"), nextThemeMode("dark"), nextThemeMode("system")]).toEqual([
      "dark",
      "system",
      "light",
    ]);
    expect([
      resolveTheme("system", true),
      resolveTheme("system", false),
      resolveTheme("light", true),
    ]).toEqual(["dark", "light", "light"]);
  });

  it.each([
    ["light", "light", "主题：浅色（点击切换）"],
    ["dark", "dark", "主题：深色（点击切换）"],
    ["system", "dark", "主题：跟随系统（当前深色）（点击切换）"],
    ["system", "light", "主题：跟随系统（当前浅色）（点击切换）"],
  ] as const)("labels %s (%s) as %s", (mode, resolved, text) =>
    expect(themeToggleTooltip(mode, resolved)).toBe(text),
  );
});
