// Pieces both catalogue panels use: the browser-mode warning and a labelled fact.
import type { ReactNode } from "react";
import { Alert } from "@/components/ui/alert";

export function CatalogueNotice({ children }: { children: ReactNode }) {
  return (
    <Alert tone="warning" data-testid="browser-mode-notice">
      <p>
        {children}请用 <code className="rounded bg-muted px-1 font-mono">pnpm desktop:dev</code>{" "}
        启动桌面客户端。
      </p>
    </Alert>
  );
}

export function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd>{children}</dd>
    </>
  );
}
