// Where a desktop export went: the desktop window saves downloads into the user's download folder,
// so the success message names that folder and offers to show it. A browser says itself where its
// downloads go.
import { desktopBridge } from "@/lib/host-bridge";

export type SavedFolder = { path: string; open(): Promise<unknown> };

/** The desktop window's download folder, or null in a browser or with a host that cannot tell. */
export async function desktopDownloadFolder(): Promise<SavedFolder | null> {
  const bridge = desktopBridge();
  if (!bridge) return null;
  const path = await bridge.invoke("downloads_folder").catch(() => null);
  if (typeof path !== "string" || path === "") return null;
  return { path, open: () => bridge.invoke("downloads_open_folder") };
}
