// The update check as the interface runs it, and opening a download address through the host.
import { desktopBridge } from "@/lib/host-bridge";
import { BUILD_INFO } from "../build-info";
import { checkForUpdate, type UpdateFound } from "./update-check";

export function runUpdateCheck(baseUrl: string): Promise<UpdateFound | null> {
  return checkForUpdate({
    baseUrl,
    runningVersion: BUILD_INFO.version,
    desktop: desktopBridge() !== null,
    userAgent: navigator.userAgent,
  });
}

/** Opens the address in the system's default browser; a failure is not reported. */
export function openDownload(url: string): void {
  desktopBridge()
    ?.invoke("opener_open_url", { url })
    .catch(() => undefined);
}
