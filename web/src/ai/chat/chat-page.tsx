// The chat view at "/q/chat" (a new conversation) and "/q/chat/$conversationId" (a stored one).
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { X } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import type { Capability } from "@/lib/ai";
import { useQApi } from "@/lib/qapi/provider";
import { saveRunDrafts } from "../drafts/draft-save";
import { draftStorage, restoredRuns, storeRunDrafts } from "../drafts/draft-store";
import { ProposalChatProvider } from "../proposals/chat-context";
import { rememberProposal, storedCards } from "../proposals/chat-proposals";
import { categoryFirst } from "../proposals/order-rule";
import { PendingProposalsBar } from "../proposals/pending-bar";
import { type ChatAccess, useApplyMany } from "../proposals/use-apply-many";
import { useCostDisplay } from "../settings/cost-display-store";
import { formatExactMoney, formatMoney } from "../settings/cost-format";
import { useConversations, useProjects } from "../stores/use-stores";
import { BrowserModeNotice, CHAT_BROWSER_LEAD } from "./browser-mode-notice";
import { ChatEmpty } from "./chat-empty";
import { Composer } from "./composer";
import {
  isProposal,
  type ProposalItem,
  placeProposalCards,
  type SkillRunItem,
  shortTokens,
} from "./transcript";
import { TranscriptView } from "./transcript-view";
import { useChatController } from "./use-chat-controller";

type Panel = "skills" | "tools" | "files";

const SkillsPanel = lazy(() => import("../skills/skills-panel").then((m) => ({ default: m.SkillsPanel })));
const ToolsPanel = lazy(() => import("../skills/tools-panel").then((m) => ({ default: m.ToolsPanel })));
const ProjectFilePanel = lazy(() =>
  import("../projects/project-file-panel").then((m) => ({ default: m.ProjectFilePanel })),
);

const FILES_MIN = 300;
const FILES_MAX = 720;

/** The files panel's width within its bounds and never wider than 68% of the window. */
export function clampFilesWidth(width: number, windowWidth: number): number {
  return Math.round(Math.max(FILES_MIN, Math.min(width, FILES_MAX, windowWidth * 0.68)));
}
type Search = { skill?: string; panel?: Panel; project?: string; proposal?: string };

const PANELS: Record<Exclude<Panel, "files">, { title: string; description: string }> = {
  skills: { title: "技能中心", description: "当前可用的技能。选中后在下方输入内容即可运行。" },
  tools: {
    title: "工具中心",
    description: "模型在一次对话里可以自行调用的工具，以及是否允许它自动调用。",
  },
};

const NO_IDS: ReadonlySet<string> = new Set();

export function ChatPage() {
  const params = useParams({ strict: false }) as { conversationId?: string };
  const search = useSearch({ strict: false }) as Search;
  const conversationId = params.conversationId;
  const navigate = useNavigate();
  const conversations = useConversations();
  const projects = useProjects();
  const costDisplay = useCostDisplay();
  const controller = useChatController(
    conversationId === undefined
      ? { project: search.project }
      : {
          conversationId,
          restore: (id, items) => [
            ...placeProposalCards(items, storedCards(id)),
            ...restoredRuns(draftStorage(), id, items),
          ],
        },
  );
  const { snapshot, status, capabilities, desktop } = controller;
  const [injected, setInjected] = useState<{ text: string; seq: number } | null>(null);
  const [skill, setSkill] = useState<{ capability: Capability; input: string } | null>(null);
  // The route's `skill` preselects that capability once the list has it.
  const [routeSkill, setRouteSkill] = useState<string | null>(null);
  const wanted = search.skill ?? null;
  if (wanted !== routeSkill) {
    const capability = capabilities.find((c) => c.id === wanted);
    if (wanted === null || capability) {
      setRouteSkill(wanted);
      if (capability) setSkill({ capability, input: "" });
    }
  }
  // The route's `proposal` is scrolled into the middle once its card is drawn.
  const proposalId = search.proposal;
  const itemCount = snapshot.items.length;
  const conversationTitle = conversations.conversations.find((c) => c.id === snapshot.chatId)?.title;
  // Every proposal is kept in the local store from its arrival, so the inbox sees it too.
  const remembered = useRef(new Set<string>());
  useEffect(() => {
    for (const item of snapshot.items) {
      if (!isProposal(item) || remembered.current.has(item.id)) continue;
      remembered.current.add(item.id);
      if (item.state === "pending") rememberProposal(snapshot.chatId, item, conversationTitle ?? undefined);
    }
  }, [snapshot.items, snapshot.chatId, conversationTitle]);
  const chatAccess = useMemo<ChatAccess>(
    () => ({
      chatId: snapshot.chatId,
      conversationTitle: conversationTitle ?? undefined,
      items: () => controller.chat.snapshot().items,
      update: (item) => controller.chat.update(item.id, () => item),
      setBanner: (text) => controller.chat.setBanner(text),
    }),
    [snapshot.chatId, conversationTitle, controller.chat],
  );
  const many = useApplyMany(chatAccess);
  const qApi = useQApi();
  // The pending bar's save: the same save as the run card's, on the run as the chat holds it.
  const saveDrafts = useCallback(
    (runId: string) => {
      const chatId = snapshot.chatId;
      const current = () =>
        controller.chat
          .snapshot()
          .items.find((item): item is SkillRunItem => item.id === runId && item.kind === "skill");
      const run = current();
      if (!run) return;
      void saveRunDrafts(
        {
          createQuestion: (body) => qApi.createQuestion(body),
          current: () => current() ?? run,
          change: (fields) => {
            const next: SkillRunItem = { ...(current() ?? run), ...fields };
            controller.chat.update(runId, () => next);
            return next;
          },
          banner: (text) => controller.chat.setBanner(text),
          store: (done) => storeRunDrafts(draftStorage(), chatId, done),
        },
        categoryFirst(controller.chat.snapshot().items),
      );
    },
    [snapshot.chatId, controller.chat, qApi],
  );
  const proposalChat = useMemo(
    () => ({
      transcript: snapshot.items,
      ...(conversationTitle ? { conversationTitle } : {}),
      onChange: (item: ProposalItem) => controller.chat.update(item.id, () => item),
      onBanner: (text: string) => controller.chat.setBanner(text),
      applyMany: (ids: string[]) => void many.applyMany(ids),
      dismissMany: many.dismissMany,
      batchRunning: many.batch !== null,
      chatId: snapshot.chatId,
      onRunChange: (item: SkillRunItem) => controller.chat.update(item.id, () => item),
    }),
    [snapshot.items, snapshot.chatId, conversationTitle, controller.chat, many],
  );

  const scrolledTo = useRef<string | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: looked up again as the transcript grows
  useEffect(() => {
    if (!proposalId || scrolledTo.current === proposalId) return;
    const anchor = document.getElementById(`proposal-${proposalId}`);
    if (!anchor) return;
    scrolledTo.current = proposalId;
    anchor.scrollIntoView({ block: "center" });
  }, [proposalId, itemCount]);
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
  const [filesWidth, setFilesWidth] = useState(420);
  const resizeFrom = useRef<{ x: number; width: number } | null>(null);
  const startResize = (event: React.PointerEvent<HTMLButtonElement>) => {
    resizeFrom.current = { x: event.clientX, width: filesWidth };
    const move = (moveEvent: PointerEvent) => {
      const from = resizeFrom.current;
      if (from) setFilesWidth(clampFilesWidth(from.width + from.x - moveEvent.clientX, window.innerWidth));
    };
    const up = () => {
      resizeFrom.current = null;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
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
  const newChat = () => {
    controller.startNew();
    void navigate({ to: "/q/chat", search: projectId ? { project: projectId } : {} });
  };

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
          {shortTokens(stats.tokens.total)} tokens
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
        </div>
        <ProposalChatProvider value={proposalChat}>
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
          <PendingProposalsBar
            transcript={snapshot.items}
            busyIds={NO_IDS}
            batch={many.batch}
            onApply={(ids) => void many.applyMany(ids)}
            onDismiss={many.dismissMany}
            onShow={(id) => document.getElementById(`proposal-${id}`)?.scrollIntoView({ block: "center" })}
            onSaveDrafts={saveDrafts}
            onShowRun={(id) => document.getElementById(`skill-${id}`)?.scrollIntoView({ block: "center" })}
          />
        </ProposalChatProvider>
        <Composer
          key={`${snapshot.chatId}|${projectId ?? ""}|${skill?.capability.id ?? ""}`}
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
          skill={skill}
          models={status?.models ?? []}
          skillRunning={controller.skillRunning}
          onLeaveSkill={() => setSkill(null)}
          onStartSkill={controller.startSkill}
          onStopSkill={controller.stopSkill}
        />
      </div>
      {panel === "files" && (
        <>
          <button
            type="button"
            aria-label="调整文件面板宽度"
            className="w-1 shrink-0 cursor-col-resize bg-border hover:bg-primary/40"
            onPointerDown={startResize}
            onKeyDown={(event) => {
              if (event.key === "ArrowLeft") setFilesWidth((w) => clampFilesWidth(w + 20, window.innerWidth));
              if (event.key === "ArrowRight")
                setFilesWidth((w) => clampFilesWidth(w - 20, window.innerWidth));
            }}
          />
          <aside aria-label="项目文件" className="flex shrink-0 flex-col" style={{ width: filesWidth }}>
            {project ? (
              <Suspense fallback={null}>
                <ProjectFilePanel project={project} onClose={closePanel} />
              </Suspense>
            ) : (
              <div className="flex flex-col gap-3 p-4">
                <div className="flex justify-end">
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon-sm"
                    aria-label="关闭面板"
                    onClick={closePanel}
                  >
                    <X className="size-4" />
                  </Button>
                </div>
                <p className="text-sm text-muted-foreground">
                  这个对话不属于任何项目，无法浏览项目文件。先在「项目」里新建或选择一个项目。
                </p>
              </div>
            )}
          </aside>
        </>
      )}
      {(panel === "skills" || panel === "tools") && (
        <aside
          aria-label={PANELS[panel].title}
          className="flex w-[420px] max-w-[68vw] shrink-0 flex-col gap-3 overflow-y-auto border-l border-border p-4"
        >
          <div className="flex items-start justify-between gap-2">
            <div>
              <h2 className="font-semibold">{PANELS[panel].title}</h2>
              <p className="text-xs text-muted-foreground">{PANELS[panel].description}</p>
            </div>
            <Button type="button" variant="ghost" size="icon-sm" aria-label="关闭面板" onClick={closePanel}>
              <X className="size-4" />
            </Button>
          </div>
          <Suspense fallback={null}>
            {panel === "skills" ? (
              <SkillsPanel
                onUseSkill={(id) => {
                  const capability = capabilities.find((c) => c.id === id);
                  if (capability) setSkill({ capability, input: "" });
                }}
              />
            ) : (
              <ToolsPanel />
            )}
          </Suspense>
        </aside>
      )}
    </div>
  );
}
