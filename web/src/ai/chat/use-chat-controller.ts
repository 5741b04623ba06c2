// The chat view's owner of async work: the session, the runtime event subscription, opening stored
// conversations (stale answers dropped), sending, stopping, and what follows a finished reply.
import { useNavigate, useRouteContext } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import {
  type Capability,
  chatCancel,
  describeAiFailure,
  hasDesktopHost,
  listCapabilities,
  openConversation,
  type RuntimeStatus,
  status as readStatus,
  runSkill,
  type SkillEvent,
  chat as sendChat,
  skillCancel,
  subscribeRuntimeEvents,
} from "@/lib/ai";
import { useSessionService } from "@/lib/session";
import { draftStorage, storeRunDrafts } from "../drafts/draft-store";
import { readCostDisplay } from "../settings/cost-display-store";
import { formatMoney } from "../settings/cost-format";
import { SkillRunner, type SkillStart } from "../skills/run/skill-runner";
import { conversationsStore } from "../stores/conversations-store";
import { projectStore } from "../stores/project-store";
import { ChatSession, makeChatId } from "../transcript/chat-session";
import { historyToItems, type TranscriptItem } from "../transcript/transcript";

export type ChatRoute = {
  conversationId?: string;
  project?: string;
  /** Adds what the browser keeps for a reopened conversation (proposal cards, skill runs). */
  restore?: (conversationId: string, items: TranscriptItem[]) => TranscriptItem[];
};

export function useChatController(route: ChatRoute) {
  const desktop = hasDesktopHost();
  const navigate = useNavigate();
  const session = useSessionService();
  const { tokenStore } = useRouteContext({ from: "__root__" });
  // One session per mounted view; another conversation comes in through reset.
  const [chat] = useState(
    () =>
      new ChatSession({
        chatId: route.conversationId ?? makeChatId(),
        money: (dollars) => formatMoney(dollars, readCostDisplay()),
      }),
  );
  const snapshot = useSyncExternalStore(chat.subscribe, chat.snapshot);
  const [status, setStatus] = useState<RuntimeStatus | null>(null);
  const [capabilities, setCapabilities] = useState<Capability[]>([]);
  const routeRef = useRef(route);
  routeRef.current = route;
  const loaded = useRef<string | null>(null);
  const mounted = useRef(true);
  const [skillRunId, setSkillRunId] = useState<string | null>(null);
  const [runner] = useState(
    () =>
      new SkillRunner(chat, {
        runSkill,
        skillCancel,
        describeFailure: describeAiFailure,
        onInProgress: (runId) => mounted.current && setSkillRunId(runId),
        onRunEnded: (run) => {
          void conversationsStore.refresh();
          if (run) storeRunDrafts(draftStorage(), chat.snapshot().chatId, run);
        },
      }),
  );

  const reloadStatus = useCallback(() => {
    if (!desktop) return;
    readStatus()
      .then((next) => mounted.current && setStatus(next))
      .catch((error: unknown) => mounted.current && chat.setBanner(describeAiFailure(error)));
  }, [chat, desktop]);

  // What follows every finished reply: the status, the list, and a new chat's move to its own route.
  const onFinished = useCallback(
    (chatId: string) => {
      reloadStatus();
      void conversationsStore.refresh().then(() => {
        if (!mounted.current || routeRef.current.conversationId !== undefined) return;
        if (chat.snapshot().chatId !== chatId) return;
        void navigate({ to: "/q/chat/$conversationId", params: { conversationId: chatId }, replace: true });
      });
    },
    [chat, navigate, reloadStatus],
  );

  useEffect(() => {
    mounted.current = true;
    chat.setHandlers({
      onFinished,
      onTitled: () => void conversationsStore.refresh(),
      onSkillEvent: (event) => runner.handle(event as SkillEvent),
    });
    return () => {
      mounted.current = false;
    };
  }, [chat, onFinished, runner]);

  // Mount: status, list, capabilities, and the one event subscription of this view.
  useEffect(() => {
    reloadStatus();
    void conversationsStore.refresh();
    if (!desktop) return;
    listCapabilities()
      .then((list) => mounted.current && setCapabilities(Array.isArray(list) ? list : []))
      .catch((error: unknown) => mounted.current && chat.setBanner(describeAiFailure(error)));
    let closed = false;
    let unsubscribe: (() => Promise<void>) | null = null;
    subscribeRuntimeEvents({ onEvent: (event) => chat.handleEvent(event) })
      .then((remove) => {
        if (closed) void remove();
        else unsubscribe = remove;
      })
      .catch((error: unknown) => chat.setBanner(describeAiFailure(error)));
    return () => {
      closed = true;
      if (unsubscribe) void unsubscribe();
      chat.dispose();
    };
  }, [chat, desktop, reloadStatus]);

  // Opening a conversation whenever the route's id differs from the one last loaded.
  const conversationId = route.conversationId;
  useEffect(() => {
    if (conversationId === undefined) {
      if (loaded.current !== null) {
        loaded.current = null;
        chat.reset(makeChatId());
      }
      return;
    }
    if (conversationId === loaded.current || !desktop) return;
    let current = true;
    openConversation(conversationId)
      .then((history) => {
        if (!current || !mounted.current) return;
        loaded.current = conversationId;
        projectStore.setActive(history.projectId ?? null);
        const items = historyToItems(conversationId, history.items ?? []);
        const restore = routeRef.current.restore;
        chat.reset(conversationId, restore ? restore(conversationId, items) : items, history.stats ?? null);
      })
      .catch((error: unknown) => {
        if (current && mounted.current) chat.setBanner(describeAiFailure(error));
      });
    return () => {
      current = false;
    };
  }, [chat, conversationId, desktop]);

  const send = useCallback(
    async (message: string, projectId: string | null) => {
      if (!chat.beginSend(message)) return;
      try {
        const token = session.token() ?? (await tokenStore.load());
        const params: Parameters<typeof sendChat>[0] = { chatId: chat.snapshot().chatId, message };
        if (routeRef.current.conversationId === undefined && projectId) params.projectId = projectId;
        if (token) params.knowledge = { baseUrl: session.baseUrl(), token };
        await sendChat(params);
      } catch (error) {
        chat.failSend(describeAiFailure(error));
      }
    },
    [chat, session, tokenStore],
  );

  const stop = useCallback(() => {
    chatCancel(chat.snapshot().chatId).catch(() => undefined);
  }, [chat]);

  const startSkill = useCallback((start: SkillStart) => void runner.start(start), [runner]);
  const stopSkill = useCallback(() => runner.cancel(), [runner]);

  /** A new conversation while already on the new-conversation route: the route does not change. */
  const startNew = useCallback(() => {
    if (routeRef.current.conversationId === undefined && !chat.snapshot().busy) chat.reset(makeChatId());
  }, [chat]);

  return {
    chat,
    snapshot,
    status,
    capabilities,
    desktop,
    send,
    stop,
    startNew,
    skillRunning: skillRunId !== null,
    startSkill,
    stopSkill,
  };
}
