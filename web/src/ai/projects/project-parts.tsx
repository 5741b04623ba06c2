// Small pieces the project screens share: the browser-mode warning, banners and a conversation row.
import { Link } from "@tanstack/react-router";
import { Alert } from "@/components/ui/alert";
import type { ConversationSummary } from "@/lib/ai";
import { BrowserModeNotice } from "../settings/browser-mode-notice";
import { shortDateTime } from "../settings/usage-view";

export function ProjectsBrowserNotice() {
  return <BrowserModeNotice>浏览器模式没有本地 AI 运行时，无法读取或创建项目。</BrowserModeNotice>;
}

export function Banners({ error, info }: { error: string | null; info: string | null }) {
  return (
    <>
      {error && <Alert tone="error">{error}</Alert>}
      {info && <Alert tone="info">{info}</Alert>}
    </>
  );
}

export function ConversationLink({
  conversation,
  onFollow,
}: {
  conversation: ConversationSummary;
  onFollow: () => void;
}) {
  return (
    <Link
      to="/q/chat/$conversationId"
      params={{ conversationId: conversation.id }}
      onClick={onFollow}
      className="flex items-center gap-3 rounded px-2 py-1 text-sm hover:bg-muted"
    >
      <span className="min-w-0 flex-1 truncate">{conversation.title}</span>
      <span className="shrink-0 text-xs text-muted-foreground tabular-nums">
        {shortDateTime(conversation.updatedAt)}
      </span>
    </Link>
  );
}
