import { useNavigate } from "@tanstack/react-router";
import { type ComponentType, Suspense } from "react";
import { AiSettingsTab, ArchiveSettingsTab, UsageSettingsTab } from "@/ai/public";
import { cn } from "@/components/ui/cn";
import { GeneralTab } from "./general-tab";
import { SETTINGS_TABS, type SettingsTabId } from "./settings-tabs";

const AI_TABS: Record<Exclude<SettingsTabId, "general">, ComponentType> = {
  ai: AiSettingsTab,
  usage: UsageSettingsTab,
  archive: ArchiveSettingsTab,
};

export function SettingsPage({ tab }: { tab: SettingsTabId }) {
  const navigate = useNavigate();
  const Content = tab === "general" ? GeneralTab : AI_TABS[tab];
  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-5">
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold">设置</h1>
        <p className="text-sm text-muted-foreground">
          服务器连接、本地 AI 运行时与花费统计。题库内容请在「题库」分组中维护。
        </p>
      </header>
      <nav aria-label="设置分组" className="flex gap-1 border-b border-border">
        {SETTINGS_TABS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            aria-current={id === tab ? "page" : undefined}
            className={cn(
              "-mb-px border-b-2 px-4 py-2 text-sm",
              id === tab
                ? "border-primary font-medium text-primary"
                : "border-transparent text-muted-foreground",
            )}
            onClick={() => void navigate({ to: "/settings", search: id === "general" ? {} : { tab: id } })}
          >
            {label}
          </button>
        ))}
      </nav>
      <Suspense fallback={<p className="text-sm text-muted-foreground">加载中…</p>}>
        <Content />
      </Suspense>
    </div>
  );
}
