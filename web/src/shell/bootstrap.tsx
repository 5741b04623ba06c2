// Start-up: theme before the first frame, the token, the session check, then the root.
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { cn } from "@/components/ui/cn";
import { TooltipProvider } from "@/components/ui/tooltip";
import { desktopBridge } from "@/lib/host-bridge";
import { createMediaClient, MediaProvider } from "@/lib/media";
import { createBankQueryClient } from "@/lib/qapi/cache";
import { createHttpQApi } from "@/lib/qapi/http";
import { QApiProvider } from "@/lib/qapi/provider";
import {
  browserTokenStore,
  createSessionService,
  desktopTokenStore,
  registerNavigator,
  SessionProvider,
  type TokenStore,
} from "@/lib/session";
import { PageTitleProvider } from "./page-title";
import { createAppRouter } from "./routes";
import { applyTheme, platformPrefersDark, readThemeMode, resolveTheme } from "./theme/theme";
import { ThemeProvider } from "./theme/theme-service";

export const MISSING_MOUNT_POINT = "Varnel desktop: #app mount point is missing from index.html";

function safeStorage(name: "localStorage" | "sessionStorage"): Storage | null {
  try {
    return window[name];
  } catch {
    return null;
  }
}

function chooseTokenStore(): TokenStore {
  const bridge = desktopBridge();
  const local = safeStorage("localStorage");
  return bridge ? desktopTokenStore(bridge, local) : browserTokenStore(safeStorage("sessionStorage"), local);
}

// Marks "varnel-usable" once the first screen (the sign-in form or the frame) has rendered a
// control that takes input; start-up measurements read the mark.
function markWhenUsable(mount: HTMLElement): void {
  const interactive = "input, button, a[href], textarea, select";
  const mark = () => {
    if (!mount.querySelector(interactive)) return false;
    performance.mark("varnel-usable");
    return true;
  };
  const observer = new MutationObserver(() => {
    if (mark()) observer.disconnect();
  });
  observer.observe(mount, { childList: true, subtree: true });
}

export async function startInterface(): Promise<void> {
  const mount = document.getElementById("app");
  if (!mount) throw new Error(MISSING_MOUNT_POINT);
  applyTheme(resolveTheme(readThemeMode(), platformPrefersDark()));

  const tokenStore = chooseTokenStore();
  const storedToken = tokenStore.load();
  // The desktop host takes a moment to answer for the token; the class merger builds its tables
  // (several milliseconds) in that wait rather than in the first render.
  cn("px-2 py-1", "p-0");
  const session = createSessionService({ initialToken: await storedToken, tokenStore });
  const qApi = createHttpQApi({
    baseUrl: session.baseUrl,
    token: session.token,
    onUnauthorized: () => void session.onUnauthorized(),
    onConnected: session.onConnected,
  });
  // Uploads do not sign out on 401; the screen shows the failure.
  const media = createMediaClient({
    baseUrl: session.baseUrl,
    token: session.token,
    onConnected: session.onConnected,
  });
  const queryClient = createBankQueryClient();
  const router = createAppRouter({ qApi, queryClient, session, tokenStore });
  registerNavigator({
    toLogin: () => void router.navigate({ to: "/login" }),
    push: (address) => void router.navigate({ href: address }),
  });

  markWhenUsable(mount);
  createRoot(mount).render(
    <StrictMode>
      <SessionProvider service={session}>
        <ThemeProvider>
          <QApiProvider qApi={qApi}>
            <MediaProvider media={media}>
              <QueryClientProvider client={queryClient}>
                <TooltipProvider delayDuration={300}>
                  <PageTitleProvider>
                    <RouterProvider router={router} />
                  </PageTitleProvider>
                </TooltipProvider>
              </QueryClientProvider>
            </MediaProvider>
          </QApiProvider>
        </ThemeProvider>
      </SessionProvider>
    </StrictMode>,
  );
}
