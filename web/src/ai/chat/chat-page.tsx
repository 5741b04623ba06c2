// The chat view at "/q/chat" (a new conversation) and "/q/chat/$conversationId" (a stored one).
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { X } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import type { Capability } from "@/lib/ai";
import { useCostDisplay } from "../settings/cost-display-store";
import { formatExactMoney, formatMoney, formatTokens } from "../settings/cost-format";
import { useConversations, useProjects } from "../stores/use-stores";
import {
  BrowserModeNotice,
  CHAT_BROWSER_LEAD,
  SKILLS_BROWSER_LEAD,
  TOOLS_BROWSER_LEAD,
} from "./browser-mode-notice";
import { ChatEmpty } from "./chat-empty";
import { Composer } from "./composer";
import { TranscriptView } from "./transcript-view";
import { useChatController } from "./use-chat-controller";

type Panel = "skills" | "tools" | "files";
type Search = { skill?: string; panel?: Panel; project?: string; proposal?: string };

const PANELS: Record<Exclude<Panel, "files">, { title: string; description: string; browserLead: string }> = {
  skills: {
    title: "技能中心",
    description: "当前可用的技能。选中后在下方输入内容即可运行。",
    browserLead: SKILLS_BROWSER_LEAD,
  },
  tools: {
    title: "工具中心",
    description: "模型在一次对话里可以自行调用的工具，以及是否允许它自动调用。",
    browserLead: TOOLS_BROWSER_LEAD,
  },
};

export function ChatPage() {
  const params = useParams({ strict: false }) as { conversationId?: string };
  const search = useSearch({ strict: false }) as Search;
  const conversationId = params.conversationId;
  const navigate = useNavigate();
  const conversations = useConversations();
  const projects = useProjects();
  const costDisplay = useCostDisplay();
  const controller = useChatController(
    conversationId === undefined ? { project: search.project } : { conversationId },
  );
  const { snapshot, status, capabilities, desktop } = controller;
  const [injected, setInjected] = useState<{ text: string; seq: number } | null>(null);
  const [skill, setSkill] = useState<{ capability: Capability; input: string } | null>(null);
  const [panel, setPanel] = useState<Panel | null>(search.panel ?? null);
  const routePanel = search.panel ?? null;
  const [seenRoutePanel, setSeenRoutePanel] = useState(routePanel);
  if (routePanel !== seenRoutePanel) {
    setSeenRoutePanel(routePanel);
    if (routePanel) setPanel(routePanel);
    else if (panel === "files") setPanel(null);
  }

  // The view's project: a stored conversation's own, else the active one; a new one's from the route.
  const projectId = useMemo(() => {
    if (conversationId === undefined) return search.project ?? null;
    const listed = conversations.conversations.find((c) => c.id === conversationId);
    return listed ? (listed.projectId ?? null) : projects.active.id;
  }, [conversationId, search.project, conversations.conversations, projects.active.id]);
  const project = projects.listing.projects.find((p) => p.id === projectId) ?? null;

  const capabilityTitle = useCallback(
    (id: string) => capabilities.find((capability) => capability.id === id)?.title,
    [capabilities],
  );

  const ready = desktop && status?.configured === true;
  const closePanel = () => {
    setPanel(null);
    if (search.panel)
      void (conversationId === undefined
        ? navigate({ to: "/q/chat", replace: true })
        : navigate({ to: "/q/chat/$conversationId", params: { conversationId }, replace: true }));
  };
  const toggleSkills = () => {
    if (panel === "skills") return closePanel();
    setPanel("skills");
    void (conversationId === undefined
      ? navigate({ to: "/q/chat", search: { ...search, panel: "skills" }, replace: true })
      : navigate({
          to: "/q/chat/$conversationId",
          params: { conversationId },
          search: { ...search, panel: "skills" },
          replace: true,
        }));
  };
  const newChat = () => void navigate({ to: "/q/chat", search: projectId ? { project: projectId } : {} });

  const stats = snapshot.stats;
  const statusLine = (
    <span className="flex items-center gap-1">
      {stats && stats.cost > 0 && (
        <Tooltip content={`本对话累计：${formatExactMoney(stats.cost)}`}>
          <button type="button" className="cursor-default">
            累计 {formatMoney(stats.cost, costDisplay)} ·
          </button>
        </Tooltip>
      )}
      {stats && (
        <span>
          {formatTokens(stats.tokens.total)} tokens
          {stats.contextPercent !== null && ` · 上下文 ${Math.round(stats.contextPercent)}%`}
          {stats.toolCalls > 0 && <span className="hidden md:inline"> · {stats.toolCalls} 次调用</span>}
          {" · "}
        </span>
      )}
      <span>{snapshot.modelLabel ?? status?.model ?? "未检测到模型"}</span>
    </span>
  );

  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex min-w-0 flex-1 flex-col">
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
          {snapshot.banner && <Alert tone="info">{snapshot.banner}</Alert>}
          {skill && (
            <Alert tone="info">
              <span className="flex-1">已选择技能「{skill.capability.title}」</span>
              <button type="button" className="underline" onClick={() => setSkill(null)}>
                取消
              </button>
            </Alert>
          )}
        </div>
        <TranscriptView
          items={snapshot.items}
          busy={snapshot.busy}
          chatId={snapshot.chatId}
          capabilityTitle={capabilityTitle}
          empty={
            <ChatEmpty
              project={project}
              tempDir={projects.listing.tempDir}
              onPrompt={(text) => {
                setSkill(null);
                setInjected((current) => ({ text, seq: (current?.seq ?? 0) + 1 }));
              }}
            />
          }
        />
        <Composer
          key={`${snapshot.chatId}|${projectId ?? ""}`}
          ready={ready}
          busy={snapshot.busy}
          capabilities={capabilities}
          projectId={projectId}
          skillsOpen={panel === "skills"}
          injected={injected}
          statusLine={statusLine}
          onSend={(message) => void controller.send(message, projectId)}
          onStop={controller.stop}
          onNewChat={newChat}
          onToggleSkills={toggleSkills}
          onSelectSkill={(capability, input) => setSkill({ capability, input })}
        />
      </div>
      {panel && (
        <aside
          aria-label={panel === "files" ? "项目文件" : PANELS[panel].title}
          className="flex w-[420px] max-w-[68vw] shrink-0 flex-col gap-3 border-l border-border p-4"
        >
          <div className="flex items-start justify-between gap-2">
            <div>
              <h2 className="font-semibold">{panel === "files" ? "项目文件" : PANELS[panel].title}</h2>
              {panel !== "files" && (
                <p className="text-xs text-muted-foreground">{PANELS[panel].description}</p>
              )}
            </div>
            <Button type="button" variant="ghost" size="icon-sm" aria-label="关闭面板" onClick={closePanel}>
              <X className="size-4" />
            </Button>
          </div>
          {panel !== "files" && !desktop && <BrowserModeNotice lead={PANELS[panel].browserLead} />}
          {panel === "files" && !project && (
            <p className="text-sm text-muted-foreground">
              这个对话不属于任何项目，无法浏览项目文件。先在「项目」里新建或选择一个项目。
            </p>
          )}
        </aside>
      )}
    </div>
  );
}
