// The project list at "/q/projects": a card per open project with its newest conversations, inline
// editing (the same editor as the edit dialog's) and delete, and the conversations without a project.
import { Link, useNavigate } from "@tanstack/react-router";
import { Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { type ConversationSummary, describeAiFailure, hasDesktopHost, type Project } from "@/lib/ai";
import { conversationsStore } from "../stores/conversations-store";
import { projectStore } from "../stores/project-store";
import { useConversations, useProjects } from "../stores/use-stores";
import { ProjectEditor } from "./project-editor";
import { Banners, ConversationLink, ProjectsBrowserNotice } from "./project-parts";
import {
  deletedText,
  openProjects,
  projectConversations,
  SHOWN_CONVERSATIONS,
  unassignedConversations,
} from "./project-view";

export function ProjectListPage() {
  if (!hasDesktopHost())
    return (
      <div className="mx-auto flex w-full max-w-4xl flex-col gap-4">
        <header className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">项目</h1>
          <p className="text-sm text-muted-foreground">项目是本机 AI 运行时的工作目录容器。</p>
        </header>
        <ProjectsBrowserNotice />
      </div>
    );
  return <ProjectList />;
}

type Outcome = { error: string | null; info: string | null };

function ProjectList() {
  const navigate = useNavigate();
  const { listing, loaded, active } = useProjects();
  const { conversations } = useConversations();
  const [outcome, setOutcome] = useState<Outcome>({ error: null, info: null });
  const [editing, setEditing] = useState<string | null>(null);

  useEffect(() => {
    void projectStore.refresh();
    void conversationsStore.refresh();
  }, []);

  const startChat = (projectId: string | null) => {
    projectStore.setActive(projectId);
    void navigate({ to: "/q/chat", search: projectId ? { project: projectId } : {} });
  };

  const projects = openProjects(listing.projects);
  const unassigned = unassignedConversations(conversations);

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-5">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">项目</h1>
          <p className="text-sm text-muted-foreground">
            项目用来把会话分组。一个项目下可以开多个会话；全局「对话」保留所有记录，项目行可以展开查看该项目的会话。
          </p>
        </div>
        <Button asChild>
          <Link to="/q/projects/new">
            <Plus />
            新建项目
          </Link>
        </Button>
      </header>
      <Banners {...outcome} />
      {!loaded ? (
        <p className="text-sm text-muted-foreground">正在读取项目…</p>
      ) : projects.length === 0 ? (
        <section
          aria-label="还没有项目"
          className="flex flex-col items-start gap-3 rounded-lg border border-dashed border-border p-6"
        >
          <h2 className="text-base font-semibold">还没有项目</h2>
          <p className="text-sm text-muted-foreground">
            新建一个项目，就可以把同一件事的会话放在一起。 不创建项目也可以直接在临时目录里对话。
          </p>
          <div className="flex gap-2">
            <Button asChild>
              <Link to="/q/projects/new">新建项目</Link>
            </Button>
            <Button variant="outline" onClick={() => startChat(null)}>
              先用临时目录开始
            </Button>
          </div>
        </section>
      ) : (
        <ul className="flex flex-col gap-3">
          {projects.map((project) => (
            <ProjectCard
              key={project.id}
              project={project}
              isActive={active.id === project.id}
              conversations={projectConversations(conversations, project.id)}
              editing={editing === project.id}
              onEdit={(open) => setEditing(open ? project.id : null)}
              onStartChat={() => startChat(project.id)}
              onOutcome={setOutcome}
            />
          ))}
        </ul>
      )}
      {loaded && (
        <section aria-label="未归类" className="flex flex-col gap-2 rounded-lg border border-border p-4">
          <div className="flex flex-wrap items-center gap-2">
            <h2 className="text-base font-semibold">未归类</h2>
            <span className="text-sm text-muted-foreground">{unassigned.length} 个会话</span>
            <Button variant="outline" size="sm" className="ml-auto" onClick={() => startChat(null)}>
              临时目录新会话
            </Button>
          </div>
          <p className="text-sm text-muted-foreground">
            不属于任何项目的会话，文件写入应用自建的临时目录：
            <span className="ml-1 font-mono text-xs">{listing.tempDir || "（首次使用后创建）"}</span>
          </p>
          <ConversationList conversations={unassigned} onFollow={() => projectStore.setActive(null)} />
        </section>
      )}
    </div>
  );
}

function ConversationList({
  conversations,
  onFollow,
}: {
  conversations: readonly ConversationSummary[];
  onFollow: () => void;
}) {
  if (conversations.length === 0) return null;
  return (
    <>
      <ul className="flex flex-col">
        {conversations.slice(0, SHOWN_CONVERSATIONS).map((c) => (
          <li key={c.id}>
            <ConversationLink conversation={c} onFollow={onFollow} />
          </li>
        ))}
      </ul>
      {conversations.length > SHOWN_CONVERSATIONS && (
        <p className="text-xs text-muted-foreground">
          只显示最近 {SHOWN_CONVERSATIONS} 个会话，共 {conversations.length}{" "}
          个；切换到该项目后可在左侧看到全部。
        </p>
      )}
    </>
  );
}

function ProjectCard({
  project,
  isActive,
  conversations,
  editing,
  onEdit,
  onStartChat,
  onOutcome,
}: {
  project: Project;
  isActive: boolean;
  conversations: ConversationSummary[];
  editing: boolean;
  onEdit: (open: boolean) => void;
  onStartChat: () => void;
  onOutcome: (outcome: Outcome) => void;
}) {
  const remove = async () => {
    onOutcome({ error: null, info: null });
    let unassigned: number;
    try {
      unassigned = (await projectStore.remove(project.id)).unassignedConversations ?? 0;
    } catch (error) {
      throw new Error(describeAiFailure(error));
    }
    onOutcome({ error: null, info: deletedText(project.name, unassigned) });
  };

  return (
    <li
      aria-label={project.name}
      className={cn(
        "flex flex-col gap-3 rounded-lg border p-4",
        isActive ? "border-primary ring-1 ring-primary" : "border-border",
      )}
    >
      <div className="flex flex-wrap items-start gap-3">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex items-center gap-2">
            <Link
              to="/q/projects/$projectId"
              params={{ projectId: project.id }}
              className="text-base font-semibold hover:underline"
            >
              {project.name}
            </Link>
            {isActive && <Badge variant="secondary">当前项目</Badge>}
            <span className="text-xs text-muted-foreground">{conversations.length} 个会话</span>
          </div>
          <span className="truncate font-mono text-xs text-muted-foreground">{project.dir}</span>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" asChild>
            <Link to="/q/projects/$projectId" params={{ projectId: project.id }}>
              打开
            </Link>
          </Button>
          <Button variant="outline" size="sm" onClick={onStartChat}>
            新会话
          </Button>
          <Button variant="outline" size="sm" onClick={() => onEdit(!editing)}>
            {editing ? "取消编辑" : "编辑"}
          </Button>
          <ConfirmPopover
            title={`删除项目「${project.name}」？`}
            description="只移除项目记录：磁盘上的目录和文件、以及会话记录都会保留；项目下的会话会变为「未归类」，之后在临时目录中继续。"
            confirmText="删除项目"
            onConfirm={remove}
          >
            <Button variant="outline" size="sm">
              删除
            </Button>
          </ConfirmPopover>
        </div>
      </div>
      {editing && (
        <div className="rounded-md bg-muted/50 p-3">
          <ProjectEditor
            project={project}
            onSaved={(updated) => {
              onOutcome({ error: null, info: `已更新项目「${updated.name}」。` });
              onEdit(false);
            }}
            onCancel={() => onEdit(false)}
          />
        </div>
      )}
      {conversations.length === 0 ? (
        <p className="text-xs text-muted-foreground">还没有会话。点「新会话」在这个项目里开一段。</p>
      ) : (
        <ConversationList conversations={conversations} onFollow={() => projectStore.setActive(project.id)} />
      )}
    </li>
  );
}
