// The edit dialog of a project: rename it or move it to another folder.
import { toast } from "sonner";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import type { Project } from "@/lib/ai";
import { ProjectEditor } from "./project-editor";

export function ProjectEditDialog({ project, onClose }: { project: Project | null; onClose: () => void }) {
  return (
    <Dialog open={project !== null} onOpenChange={(open) => !open && onClose()}>
      {project && (
        <DialogContent>
          <DialogTitle>编辑项目</DialogTitle>
          <DialogDescription>
            改名或移动项目文件夹；已有会话按项目 id 跟随，下一条消息在新目录里继续。
          </DialogDescription>
          <ProjectEditor
            key={project.id}
            project={project}
            onSaved={() => {
              toast.success("项目已更新。");
              onClose();
            }}
            onCancel={onClose}
          />
        </DialogContent>
      )}
    </Dialog>
  );
}
