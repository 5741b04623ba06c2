// The "归档" settings tab: archived projects and conversations, to restore or delete.
import { useCallback, useEffect, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import {
  type ConversationSummary,
  describeAiFailure,
  hasDesktopHost,
  listConversations,
  listProjects,
  type Project,
} from "@/lib/ai";
import { conversationsStore } from "../stores/conversations-store";
import { projectStore } from "../stores/project-store";
import { archivedConversations, archivedProjects } from "./archive-lists";
import { BrowserModeNotice, SettingsSection } from "./browser-mode-notice";

type Lists = { projects: Project[]; conversations: ConversationSummary[] };

export function ArchiveTab() {
  if (!hasDesktopHost())
    return <BrowserModeNotice>浏览器模式下无法读取本地 AI 运行时里归档的项目与对话。</BrowserModeNotice>;
  return <ArchiveTabContent />;
}

function ArchiveTabContent() {
  const [lists, setLists] = useState<Lists | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [restoring, setRestoring] = useState(false);

  const reload = useCallback(async () => {
    try {
      const [listing, conversations] = await Promise.all([listProjects(), listConversations()]);
      setLists({
        projects: Array.isArray(listing?.projects) ? listing.projects : [],
        conversations: Array.isArray(conversations) ? conversations : [],
      });
    } catch (error) {
      setFailure(describeAiFailure(error));
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const restore = async (work: () => Promise<void>, done: string) => {
    setRestoring(true);
    setFailure(null);
    setInfo(null);
    try {
      await work();
      await reload();
      setInfo(done);
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setRestoring(false);
    }
  };

  // A failed delete throws its mapped text into the popover, which stays open.
  const remove = async (work: () => Promise<unknown>) => {
    setFailure(null);
    setInfo(null);
    try {
      await work();
    } catch (error) {
      throw new Error(describeAiFailure(error));
    }
    await reload();
  };

  const projects = lists ? archivedProjects(lists.projects) : [];
  const conversations = lists ? archivedConversations(lists.conversations, lists.projects) : [];

  return (
    <SettingsSection
      title="归档"
      description="归档的项目和对话会从侧边栏隐藏，但目录、文件和会话记录都保留。可以在这里恢复，或删除。"
    >
      {failure && <Alert tone="error">{failure}</Alert>}
      {info && <Alert tone="info">{info}</Alert>}
      {!lists ? (
        !failure && <p className="text-sm text-muted-foreground">正在读取归档…</p>
      ) : (
        <>
          <ArchivedList
            title="已归档项目"
            empty="没有已归档项目。"
            busy={restoring}
            entries={projects.map((p) => ({
              id: p.id,
              name: p.name,
              detail: `${p.dir} · ${p.conversationCount} 个会话`,
              restore: () =>
                restore(async () => {
                  await projectStore.setArchived(p.id, false);
                  await Promise.all([projectStore.refresh(), conversationsStore.refresh()]);
                }, `已恢复项目「${p.name}」。`),
              deleteTitle: `删除归档项目「${p.name}」？`,
              deleteDescription: "只删除项目记录；目录、文件与会话记录都会保留，项目下的会话会转为未归类。",
              deleteText: "删除项目",
              remove: () => remove(() => projectStore.remove(p.id)),
            }))}
          />
          <ArchivedList
            title="已归档对话"
            empty="没有已归档对话。"
            busy={restoring}
            entries={conversations.map((c) => ({
              id: c.id,
              name: c.title,
              detail: `${c.projectLabel} · ${new Date(c.updatedAt).toLocaleString("zh-CN")}`,
              restore: () =>
                restore(async () => {
                  await conversationsStore.setArchived(c.id, false);
                  await conversationsStore.refresh();
                }, `已恢复对话「${c.title}」。`),
              deleteTitle: `删除归档对话「${c.title}」？`,
              deleteDescription: "会删除本机上的会话记录文件，不可恢复；项目目录里的文件不受影响。",
              deleteText: "删除对话",
              remove: () => remove(() => conversationsStore.remove(c.id)),
            }))}
          />
        </>
      )}
    </SettingsSection>
  );
}

type ArchivedEntry = {
  id: string;
  name: string;
  detail: string;
  restore: () => Promise<void>;
  deleteTitle: string;
  deleteDescription: string;
  deleteText: string;
  remove: () => Promise<void>;
};

function ArchivedList(props: { title: string; empty: string; busy: boolean; entries: ArchivedEntry[] }) {
  return (
    <section aria-label={props.title} className="flex flex-col gap-2">
      <h3 className="text-sm font-semibold">{props.title}</h3>
      {props.entries.length === 0 ? (
        <p className="text-sm text-muted-foreground">{props.empty}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border rounded-md border border-border">
          {props.entries.map((entry) => (
            <li key={entry.id} className="flex items-center gap-3 px-3 py-2">
              <div className="flex min-w-0 flex-1 flex-col">
                <span className="font-medium">{entry.name}</span>
                <span className="truncate text-xs text-muted-foreground">{entry.detail}</span>
              </div>
              <Button
                variant="outline"
                size="sm"
                disabled={props.busy}
                aria-label={`恢复 ${entry.name}`}
                onClick={() => void entry.restore()}
              >
                恢复
              </Button>
              <ConfirmPopover
                title={entry.deleteTitle}
                description={entry.deleteDescription}
                confirmText={entry.deleteText}
                onConfirm={entry.remove}
              >
                <Button variant="outline" size="sm" disabled={props.busy} aria-label={`删除 ${entry.name}`}>
                  删除
                </Button>
              </ConfirmPopover>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
