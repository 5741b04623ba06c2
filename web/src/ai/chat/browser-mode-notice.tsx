// What an AI screen shows in a plain browser, where no local AI runtime exists.
import { Alert } from "@/components/ui/alert";

export function BrowserModeNotice({ lead }: { lead: string }) {
  return (
    <Alert tone="warning" data-testid="browser-mode-notice">
      <p>
        {lead}
        <code className="rounded bg-muted px-1">pnpm desktop:dev</code> 启动桌面客户端后再使用。
      </p>
    </Alert>
  );
}

export const CHAT_BROWSER_LEAD = "浏览器模式没有本地 AI 运行时。请用 ";
export const SKILLS_BROWSER_LEAD = "浏览器模式没有本地 AI 运行时，读不到技能列表。请用";
export const TOOLS_BROWSER_LEAD = "浏览器模式没有本地 AI 运行时，读不到工具列表。请用";
