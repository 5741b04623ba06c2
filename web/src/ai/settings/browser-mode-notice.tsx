// What an AI screen shows in a plain browser, where no local runtime exists: the reason and how to
// start the desktop client instead.
import type { ReactNode } from "react";
import { Alert } from "@/components/ui/alert";

export function BrowserModeNotice({ children }: { children: ReactNode }) {
  return (
    <Alert tone="warning" data-testid="browser-mode-notice">
      <p>
        {children}请用 <code className="rounded bg-muted px-1 font-mono">pnpm desktop:dev</code>{" "}
        启动桌面客户端后再使用。
      </p>
    </Alert>
  );
}

export function SettingsSection({
  title,
  description,
  actions,
  children,
}: {
  title: string;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <section aria-label={title} className="flex flex-col gap-3 rounded-lg border border-border p-5">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h2 className="text-base font-semibold">{title}</h2>
          {description && <p className="text-sm text-muted-foreground">{description}</p>}
        </div>
        {actions && <div className="flex gap-2">{actions}</div>}
      </div>
      {children}
    </section>
  );
}
