// The top bar's part on chat routes: where the conversation works, and for a project the buttons
// that open its folder and toggle the file panel.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { FolderOpen, PanelRight } from "lucide-react";
import { toast } from "sonner";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { describeAiFailure, openProjectFolder } from "@/lib/ai";
import { useConversations, useProjects } from "../stores/use-stores";
import { chatWorkplace } from "./workplace";

type ChatSearch = { project?: string; panel?: string };

export function ProjectTopBar({ path }: { path: string }) {
  const search = useSearch({ strict: false }) as ChatSearch;
  const navigate = useNavigate();
  const { conversations } = useConversations();
  const { listing } = useProjects();
  const place = chatWorkplace(path, search.project, conversations, listing.projects);
  if (!place) return null;
  if (place.kind === "temporary")
    return (
      <Tooltip content="未归类对话使用临时工作目录">
        <Badge variant="secondary" tabIndex={0}>
          临时目录
        </Badge>
      </Tooltip>
    );
  if (place.kind === "new")
    return (
      <Tooltip content="新建对话未选择项目，使用临时工作目录">
        <Badge variant="secondary" tabIndex={0}>
          新建对话
        </Badge>
      </Tooltip>
    );

  const { project } = place;
  const filesOpen = search.panel === "files";
  const toggleFiles = () =>
    void navigate({
      to: ".",
      search: (previous: Record<string, unknown>) => {
        const { panel: _panel, ...rest } = previous;
        return filesOpen ? rest : { ...rest, panel: "files" };
      },
      replace: true,
    });
  const openFolder = () =>
    void openProjectFolder(project.id).catch((error: unknown) => toast.error(describeAiFailure(error)));

  return (
    <div className="flex items-center gap-1">
      <Tooltip content={`项目：${project.name}\n${project.dir}`}>
        <Link
          to="/q/projects/$projectId"
          params={{ projectId: project.id }}
          className="max-w-48 truncate rounded-md bg-muted px-2 py-0.5 text-xs font-medium hover:underline"
        >
          项目：{project.name}
        </Link>
      </Tooltip>
      <Tooltip content="在文件管理器中打开项目文件夹">
        <Button variant="ghost" size="icon-sm" aria-label="在文件管理器中打开项目文件夹" onClick={openFolder}>
          <FolderOpen />
        </Button>
      </Tooltip>
      <Tooltip content={filesOpen ? "收起项目文件" : "项目文件"}>
        <Button
          variant={filesOpen ? "outline" : "ghost"}
          size="sm"
          aria-label={filesOpen ? "收起项目文件" : "项目文件"}
          aria-pressed={filesOpen}
          onClick={toggleFiles}
        >
          <PanelRight />
          文件
        </Button>
      </Tooltip>
    </div>
  );
}
