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
          <section aria-label="已归档项目" className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">已归档项目</h3>
            {projects.length === 0 ? (
              <p className="text-sm text-muted-foreground">没有已归档项目。</p>
            ) : (
              <ul className="flex flex-col divide-y divide-border rounded-md border border-border">
                {projects.map((p) => (
                  <li key={p.id} className="flex items-center gap-3 px-3 py-2">
                    <div className="flex min-w-0 flex-1 flex-col">
                      <span className="font-medium">{p.name}</span>
                      <span className="truncate text-xs text-muted-foreground">
                        {p.dir} · {p.conversationCount} 个会话
                      </span>
                    </div>
                    <Button
                      variant="outline"
                      size="sm"
                      disabled={restoring}
                      aria-label={`恢复 ${p.name}`}
                      onClick={() =>
                        void restore(async () => {
                          await projectStore.setArchived(p.id, false);
                          await Promise.all([projectStore.refresh(), conversationsStore.refresh()]);
                        }, `已恢复项目「${p.name}」。`)
                      }
                    >
                      恢复
                    </Button>
                    <ConfirmPopover
                      title={`删除归档项目「${p.name}」？`}
                      description="只删除项目记录；目录、文件与会话记录都会保留，项目下的会话会转为未归类。"
                      confirmText="删除项目"
                      onConfirm={() => remove(() => projectStore.remove(p.id))}
                    >
                      <Button variant="outline" size="sm" disabled={restoring} aria-label={`删除 ${p.name}`}>
                        删除
                      </Button>
                    </ConfirmPopover>
                  </li>
                ))}
              </ul>
            )}
          </section>
          <section aria-label="已归档对话" className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">已归档对话</h3>
            {conversations.length === 0 ? (
              <p className="text-sm text-muted-foreground">没有已归档对话。</p>
            ) : (
              <ul className="flex flex-col divide-y divide-border rounded-md border border-border">
                {conversations.map((c) => (
                  <li key={c.id} className="flex items-center gap-3 px-3 py-2">
                    <div className="flex min-w-0 flex-1 flex-col">
                      <span className="font-medium">{c.title}</span>
                      <span className="text-xs text-muted-foreground">
                        {c.projectLabel} · {new Date(c.updatedAt).toLocaleString("zh-CN")}
                      </span>
                    </div>
                    <Button
                      variant="outline"
                      size="sm"
                      disabled={restoring}
                      aria-label={`恢复 ${c.title}`}
                      onClick={() =>
                        void restore(async () => {
                          await conversationsStore.setArchived(c.id, false);
                          await conversationsStore.refresh();
                        }, `已恢复对话「${c.title}」。`)
                      }
                    >
                      恢复
                    </Button>
                    <ConfirmPopover
                      title={`删除归档对话「${c.title}」？`}
                      description="会删除本机上的会话记录文件，不可恢复；项目目录里的文件不受影响。"
                      confirmText="删除对话"
                      onConfirm={() => remove(() => conversationsStore.remove(c.id))}
                    >
                      <Button variant="outline" size="sm" disabled={restoring} aria-label={`删除 ${c.title}`}>
                        删除
                      </Button>
                    </ConfirmPopover>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </>
      )}
    </SettingsSection>
  );
}
