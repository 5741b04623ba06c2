// What the chat says above the transcript: browser mode, a missing model, and the session's banner.
import { Link } from "@tanstack/react-router";
import { Alert } from "@/components/ui/alert";
import type { RuntimeStatus } from "@/lib/ai";
import { BrowserModeNotice, CHAT_BROWSER_LEAD } from "./browser-mode-notice";

export function ChatNotices(props: {
  desktop: boolean;
  status: RuntimeStatus | null;
  banner: string | null;
}) {
  const { desktop, status, banner } = props;
  return (
    <div className="flex flex-col gap-2 px-4 pt-3 empty:hidden">
      {!desktop && <BrowserModeNotice lead={CHAT_BROWSER_LEAD} />}
      {desktop && status !== null && !status.configured && (
        <Alert tone="warning">
          <p>
            尚未配置可用的模型。请先到{" "}
            <Link to="/settings" search={{ tab: "ai" }} className="underline">
              设置 → AI → 模型配置
            </Link>{" "}
            填写 API key。
          </p>
        </Alert>
      )}
      {banner && <Alert tone="info">{banner}</Alert>}
    </div>
  );
}
