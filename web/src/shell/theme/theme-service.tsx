// The theme service shared by the whole interface, and the follower that keeps the window's own
// appearance (desktop mode) in step with the resolved theme.
import { createContext, type ReactNode, useCallback, useContext, useEffect, useMemo, useState } from "react";
import { desktopBridge } from "@/lib/host-bridge";
import {
  applyTheme,
  nextThemeMode,
  platformPrefersDark,
  type ResolvedTheme,
  readThemeMode,
  resolveTheme,
  storeThemeMode,
  type ThemeMode,
  watchPlatformPreference,
} from "./theme";

export type ThemeService = {
  mode: ThemeMode;
  resolved: ResolvedTheme;
  setMode(mode: ThemeMode): void;
  cycle(): void;
};

const ThemeContext = createContext<ThemeService | null>(null);

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [mode, setModeState] = useState<ThemeMode>(() => readThemeMode());
  const [prefersDark, setPrefersDark] = useState(platformPrefersDark);
  const resolved = resolveTheme(mode, prefersDark);

  useEffect(() => watchPlatformPreference(() => setPrefersDark(platformPrefersDark())), []);
  useEffect(() => applyTheme(resolved), [resolved]);

  const setMode = useCallback((next: ThemeMode) => {
    storeThemeMode(next);
    setModeState(next);
  }, []);
  const cycle = useCallback(() => setMode(nextThemeMode(mode)), [mode, setMode]);
  const service = useMemo(() => ({ mode, resolved, setMode, cycle }), [mode, resolved, setMode, cycle]);

  return (
    <ThemeContext.Provider value={service}>
      <WindowThemeFollower resolved={resolved} />
      {children}
    </ThemeContext.Provider>
  );
}

function WindowThemeFollower({ resolved }: { resolved: ResolvedTheme }) {
  useEffect(() => {
    const bridge = desktopBridge();
    if (!bridge) return;
    bridge.invoke("window_set_theme", { label: "main", value: resolved }).catch(() => undefined);
  }, [resolved]);
  return null;
}

export function useTheme(): ThemeService {
  const service = useContext(ThemeContext);
  if (!service) throw new Error("useTheme() needs a <ThemeProvider> above it");
  return service;
}
