// Theme mode, its resolution against the platform preference, and how it is applied to the page.

export type ThemeMode = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "varnel:theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export function readThemeMode(storage: Storage | null = globalThis.localStorage ?? null): ThemeMode {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(THEME_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  return stored === "light" || stored === "dark" ? stored : "system";
}

export function storeThemeMode(mode: ThemeMode, storage: Storage | null = globalThis.localStorage ?? null) {
  try {
    storage?.setItem(THEME_STORAGE_KEY, mode);
  } catch {
    // ignored
  }
}

export function platformPrefersDark(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(DARK_QUERY).matches
    : false;
}

/** Calls back whenever the platform's colour-scheme preference changes; answers the unsubscribe. */
export function watchPlatformPreference(onChange: () => void): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

export function resolveTheme(mode: ThemeMode, prefersDark: boolean): ResolvedTheme {
  if (mode === "system") return prefersDark ? "dark" : "light";
  return mode;
}

export function applyTheme(resolved: ResolvedTheme, root: HTMLElement = document.documentElement): void {
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
}

export function nextThemeMode(mode: ThemeMode): ThemeMode {
  return mode === "light" ? "dark" : mode === "dark" ? "system" : "light";
}

const MODE_LABELS: Record<ThemeMode, string> = { light: "浅色", dark: "深色", system: "跟随系统" };

export function themeToggleTooltip(mode: ThemeMode, resolved: ResolvedTheme): string {
  const label = mode === "system" ? `跟随系统（当前${MODE_LABELS[resolved]}）` : MODE_LABELS[mode];
  return `主题：${label}（点击切换）`;
}
