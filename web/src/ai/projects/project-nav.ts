// The navigation group "项目": a new-project entry, then each open project with its conversations and
// a menu of actions.
import { useNavigate } from "@tanstack/react-router";
import { Folder, FolderPlus } from "lucide-react";
import { toast } from "sonner";
import { describeAiFailure, openProjectFolder, type Project } from "@/lib/ai";
import type { NavEntry, NavGroup, NavGroupSource } from "@/lib/frame-parts";
import { archiveConversation } from "../stores/archive-conversation";
import { projectStore } from "../stores/project-store";
import { useConversations, useProjects } from "../stores/use-stores";
import { requestProjectEdit } from "./project-edit-request";
import { openProjects, projectConversations } from "./project-view";

const CHAT_PATH = /^\/q\/chat\/([^/]+)$/;

function failureToast(error: unknown) {
  toast.error(describeAiFailure(error));
}

function useProjectGroup(): NavGroup {
  const navigate = useNavigate();
  const { listing } = useProjects();
  const { conversations } = useConversations();
  const projectOf = new Map(conversations.map((c) => [c.id, c.projectId ?? null]));

  const entry = (project: Project): NavEntry => ({
    title: project.name,
    to: `/q/projects/${project.id}`,
    icon: Folder,
    alsoCurrent: (path) => {
      const match = CHAT_PATH.exec(path);
      return match?.[1] !== undefined && projectOf.get(decodeURIComponent(match[1])) === project.id;
    },
    children: projectConversations(conversations, project.id).map((c) => ({
      title: c.title,
      to: `/q/chat/${c.id}`,
      actions: [{ label: "归档", onSelect: () => archiveConversation(c.id) }],
    })),
    actions: [
      {
        label: "新建会话",
        onSelect: () => {
          projectStore.setActive(project.id);
          void navigate({ to: "/q/chat", search: { project: project.id } });
        },
      },
      {
        label: "打开",
        onSelect: () => void navigate({ to: "/q/projects/$projectId", params: { projectId: project.id } }),
      },
      { label: "编辑", onSelect: () => requestProjectEdit(project) },
      {
        label: "归档",
        onSelect: () =>
          void projectStore
            .setArchived(project.id, true)
            .then(
              () => toast.success(`已归档项目「${project.name}」，可在设置 → 归档中恢复。`),
              failureToast,
            ),
      },
      {
        label: "在文件管理器中打开",
        onSelect: () => void openProjectFolder(project.id).catch(failureToast),
      },
    ],
  });

  return {
    id: "projects",
    label: "项目",
    collapsible: true,
    entries: [
      { title: "新建项目", to: "/q/projects/new", icon: FolderPlus },
      ...openProjects(listing.projects).map(entry),
    ],
  };
}

export const projectNavSource: NavGroupSource = { id: "projects", useGroup: useProjectGroup };
