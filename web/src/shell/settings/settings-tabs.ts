export type SettingsTabId = "general" | "ai" | "usage" | "archive";

export const SETTINGS_TABS: readonly { id: SettingsTabId; label: string }[] = [
  { id: "general", label: "通用" },
  { id: "ai", label: "AI" },
  { id: "usage", label: "花费统计" },
  { id: "archive", label: "归档" },
];

/** The route's `tab`: "ai", "usage" or "archive"; anything else means the general tab. */
export function readSettingsTab(value: unknown): Exclude<SettingsTabId, "general"> | undefined {
  return value === "ai" || value === "usage" || value === "archive" ? value : undefined;
}
