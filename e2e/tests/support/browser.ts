// Debian's Chromium, headless, with the flags a closed network needs; Playwright gives each
// launch a fresh profile.
import { type Browser, chromium } from "playwright-core";

export const chromiumPath = process.env.VARNEL_CHROMIUM ?? "/usr/bin/chromium";

export async function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}
