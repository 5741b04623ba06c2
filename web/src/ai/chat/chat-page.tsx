// The chat view at "/q/chat" (a new conversation) and "/q/chat/$conversationId" (a stored one): it
// composes the route state, the session, the proposals, the drafts save, the side panel and the
// status line, each of which lives in its own module.
import { useCallback, useMemo, useState } from "react";
import { draftStorage, restoredRuns } from "../drafts/draft-store";
import { storedCards } from "../proposals/chat-proposals";
import { PendingProposalsBar } from "../proposals/pending-bar";
import { useConversations, useProjects } from "../stores/use-stores";
import { ProposalChatProvider } from "../transcript/chat-context";
import { placeProposalCards } from "../transcript/transcript";
import { ChatEmpty } from "./chat-empty";
import { ChatNotices } from "./chat-notices";
import { Composer } from "./composer";
import { SidePanel } from "./side-panel";
import { StatusLine } from "./status-line";
import { TranscriptView } from "./transcript-view";
import { useChatController } from "./use-chat-controller";
import { useChatProposals } from "./use-chat-proposals";
import { useChatRoute, useScrollToProposal, useSkillChoice } from "./use-chat-route";
import { useSaveRunDrafts } from "./use-save-run-drafts";

const NO_IDS: ReadonlySet<string> = new Set();

const showInMiddle = (id: string) => document.getElementById(id)?.scrollIntoView({ block: "center" });

export function ChatPage() {
  const route = useChatRoute();
  const { conversationId } = route;
  const conversations = useConversations();
  const projects = useProjects();
  const controller = useChatController(
    conversationId === undefined
      ? { project: route.routeProject }
      : {
          conversationId,
          restore: (id, items) => [
            ...placeProposalCards(items, storedCards(id)),
            ...restoredRuns(draftStorage(), id, items),
          ],
        },
  );
  const { chat, snapshot, status, capabilities, desktop } = controller;
  const [injected, setInjected] = useState<{ text: string; seq: number } | null>(null);
  const [skill, setSkill] = useSkillChoice(route.routeSkill, capabilities);
  useScrollToProposal(route.proposalId, snapshot.items.length);

  const conversationTitle =
    conversations.conversations.find((c) => c.id === snapshot.chatId)?.title ?? undefined;
  const proposals = useChatProposals(chat, snapshot, conversationTitle);
  const saveDrafts = useSaveRunDrafts(chat);

  // The view's project: a stored conversation's own, else the active one; a new one's from the route.
  const projectId = useMemo(() => {
    if (conversationId === undefined) return route.routeProject ?? null;
    const listed = conversations.conversations.find((c) => c.id === conversationId);
    return listed ? (listed.projectId ?? null) : projects.active.id;
  }, [conversationId, route.routeProject, conversations.conversations, projects.active.id]);
  const project = projects.listing.projects.find((p) => p.id === projectId) ?? null;

  const capabilityTitle = useCallback(
    (id: string) => capabilities.find((capability) => capability.id === id)?.title,
    [capabilities],
  );
  const chooseSkill = (id: string) => {
    const capability = capabilities.find((c) => c.id === id);
    if (capability) setSkill({ capability, input: "" });
  };
  const newChat = () => {
    controller.startNew();
    route.openNewChat(projectId);
  };

  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex min-w-0 flex-1 flex-col">
        <ChatNotices desktop={desktop} status={status} banner={snapshot.banner} />
        <ProposalChatProvider value={proposals.context}>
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
            batch={proposals.many.batch}
            onApply={(ids) => void proposals.many.applyMany(ids)}
            onDismiss={proposals.many.dismissMany}
            onShow={(id) => showInMiddle(`proposal-${id}`)}
            onSaveDrafts={saveDrafts}
            onShowRun={(id) => showInMiddle(`skill-${id}`)}
          />
        </ProposalChatProvider>
        <Composer
          key={`${snapshot.chatId}|${projectId ?? ""}|${skill?.capability.id ?? ""}`}
          ready={desktop && status?.configured === true}
          busy={snapshot.busy}
          capabilities={capabilities}
          projectId={projectId}
          skillsOpen={route.panel === "skills"}
          injected={injected}
          statusLine={
            <StatusLine stats={snapshot.stats} model={snapshot.modelLabel ?? status?.model ?? null} />
          }
          onSend={(message) => void controller.send(message, projectId)}
          onStop={controller.stop}
          onNewChat={newChat}
          onToggleSkills={route.toggleSkills}
          onSelectSkill={(capability, input) => setSkill({ capability, input })}
          skill={skill}
          models={status?.models ?? []}
          skillRunning={controller.skillRunning}
          onLeaveSkill={() => setSkill(null)}
          onStartSkill={controller.startSkill}
          onStopSkill={controller.stopSkill}
        />
      </div>
      {route.panel && (
        <SidePanel
          panel={route.panel}
          project={project}
          onUseSkill={chooseSkill}
          onClose={route.closePanel}
        />
      )}
    </div>
  );
}
