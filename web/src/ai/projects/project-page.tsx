// The project screen at "/q/projects/$projectId": its conversations, archiving them, and its folder.
import { Link, useNavigate } from "@tanstack/react-router";
import { Archive } from "lucide-react";
import { useEffect } from "react";
import { toast } from "sonner";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { describeAiFailure, hasDesktopHost } from "@/lib/ai";
import { shortDateTime } from "../settings/usage-view";
import { conversationsStore } from "../stores/conversations-store";
import { projectStore } from "../stores/project-store";
import { useConversations, useProjects } from "../stores/use-stores";
import { ProjectsBrowserNotice } from "./project-parts";
import { projectConversations, projectSubtitle } from "./project-view";

export function ProjectPage({ projectId }: { projectId: string }) {
  if (!hasDesktopHost())
    return (
      <div className="mx-auto w-full max-w-4xl">
        <ProjectsBrowserNotice />
      </div>
    );
  return <ProjectView projectId={projectId} />;
}

function ProjectView({ projectId }: { projectId: string }) {
  const navigate = useNavigate();
  const { listing, loaded, active } = useProjects();
  const { conversations } = useConversations();

  useEffect(() => {
    projectStore.setActive(projectId);
    void projectStore.refresh();
    void conversationsStore.refresh();
  }, [projectId]);

  if (!loaded) return <p className="text-sm text-muted-foreground">正在读取项目…</p>;
  const project = listing.projects.find((p) => p.id === projectId);
  if (!project)
    return (
      <div className="mx-auto flex w-full max-w-4xl flex-col gap-3">
        <Alert tone="warning">
          这个项目不存在，可能已经被删除。项目下的会话会转为未归类，仍可在「对话」中打开。
        </Alert>
        <Link to="/q/projects" className="text-sm text-primary hover:underline">
          返回项目列表
        </Link>
      </div>
    );

  const own = projectConversations(conversations, project.id);
  const startChat = () => {
    projectStore.setActive(project.id);
    void navigate({ to: "/q/chat", search: { project: project.id } });
  };
  const primary = project.archived ? (
    <Button asChild>
      <Link to="/settings" search={{ tab: "archive" }}>
        已归档 · 去恢复
      </Link>
    </Button>
  ) : (
    <Button onClick={startChat}>新会话</Button>
  );

  const archive = async (id: string, title: string) => {
    try {
      await conversationsStore.setArchived(id, true);
      toast.success(`已归档对话「${title}」，可在设置 → 归档恢复。`);
    } catch (error) {
      toast.error(describeAiFailure(error));
    }
  };

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-5">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">{project.name}</h1>
          <p className="text-sm text-muted-foreground">
            {projectSubtitle(own.length, project.archived, active.id === project.id)}
          </p>
        </div>
        <div className="flex gap-2">
          {primary}
          <Button variant="outline" asChild>
            <Link to="/q/projects">项目管理</Link>
          </Button>
        </div>
      </header>
      {own.length === 0 ? (
        <section
          aria-label="还没有会话"
          className="flex flex-col items-start gap-2 rounded-lg border border-dashed border-border p-6"
        >
          <h2 className="text-base font-semibold">还没有会话</h2>
          <p className="text-sm text-muted-foreground">
            在这个项目里开一段对话，同一件事的上下文都会留在这里。
          </p>
          {project.archived ? primary : <Button onClick={startChat}>开始第一个会话</Button>}
        </section>
      ) : (
        <ul className="flex flex-col divide-y divide-border rounded-lg border border-border">
          {own.map((c) => (
            <li key={c.id} className="flex items-center gap-3 px-4 py-3">
              <Link
                to="/q/chat/$conversationId"
                params={{ conversationId: c.id }}
                onClick={() => projectStore.setActive(project.id)}
                className="flex min-w-0 flex-1 flex-col gap-0.5 hover:underline"
              >
                <span className="truncate font-medium">{c.title}</span>
                {c.preview && <span className="truncate text-xs text-muted-foreground">{c.preview}</span>}
              </Link>
              <span className="shrink-0 text-xs text-muted-foreground tabular-nums">
                {shortDateTime(c.updatedAt)}
              </span>
              <Tooltip content="归档对话">
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`归档 ${c.title}`}
                  onClick={() => void archive(c.id, c.title)}
                >
                  <Archive />
                </Button>
              </Tooltip>
            </li>
          ))}
        </ul>
      )}
      <p className="text-xs text-muted-foreground">
        项目文件夹：<span className="font-mono">{project.dir}</span>
      </p>
    </div>
  );
}
