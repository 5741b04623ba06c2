// The title a screen sets for itself; the breadcrumbs show it.
import { createContext, type ReactNode, useContext, useEffect, useMemo, useState } from "react";

type PageTitleStore = { title: string | null; setTitle: (title: string | null) => void };

const PageTitleContext = createContext<PageTitleStore | null>(null);

export function PageTitleProvider({ children }: { children: ReactNode }) {
  const [title, setTitle] = useState<string | null>(null);
  const store = useMemo(() => ({ title, setTitle }), [title]);
  return <PageTitleContext.Provider value={store}>{children}</PageTitleContext.Provider>;
}

export function useCurrentPageTitle(): string | null {
  return useContext(PageTitleContext)?.title ?? null;
}

/** Sets the page title while the calling screen is shown (trimmed; blank means none). */
export function usePageTitle(title: string | null | undefined): void {
  const setTitle = useContext(PageTitleContext)?.setTitle;
  const trimmed = title?.trim() || null;
  useEffect(() => {
    if (!setTitle) return;
    setTitle(trimmed);
    return () => setTitle(null);
  }, [setTitle, trimmed]);
}
