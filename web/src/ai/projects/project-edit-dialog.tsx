// The edit dialog of a project: rename it or move it to another folder.
import { type FormEvent, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { describeAiFailure, type Project } from "@/lib/ai";
import { projectStore } from "../stores/project-store";
import { pickFolder } from "./folder-picker";
import { dialogUpdate, NAME_LIMIT } from "./project-view";

export function ProjectEditDialog({ project, onClose }: { project: Project | null; onClose: () => void }) {
  return (
    <Dialog open={project !== null} onOpenChange={(open) => !open && onClose()}>
      {project && (
        <DialogContent>
          <DialogTitle>编辑项目</DialogTitle>
          <DialogDescription>
            改名或移动项目文件夹；已有会话按项目 id 跟随，下一条消息在新目录里继续。
          </DialogDescription>
          <EditForm key={project.id} project={project} onClose={onClose} />
        </DialogContent>
      )}
    </Dialog>
  );
}

function EditForm({ project, onClose }: { project: Project; onClose: () => void }) {
  const [name, setName] = useState(project.name);
  const [dir, setDir] = useState(project.dir);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const choose = async () => {
    try {
      const picked = await pickFolder("选择新的项目文件夹");
      if (picked) setDir(picked);
    } catch (error) {
      setFailure(describeAiFailure(error));
    }
  };

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (saving || name.trim() === "") return;
    setSaving(true);
    setFailure(null);
    try {
      await projectStore.update(dialogUpdate(project, name, dir));
      toast.success("项目已更新。");
      onClose();
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form className="flex flex-col gap-3" onSubmit={(event) => void save(event)}>
      <div className="flex flex-col gap-1 text-sm">
        <label htmlFor="project-edit-name" className="font-medium">
          项目名称
        </label>
        <Input
          id="project-edit-name"
          maxLength={NAME_LIMIT}
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <span className="font-medium" id="project-dir-label">
          项目文件夹
        </span>
        <div className="flex gap-2">
          <Input readOnly aria-labelledby="project-dir-label" value={dir} className="font-mono text-xs" />
          <Button type="button" variant="outline" onClick={() => void choose()}>
            选择
          </Button>
        </div>
        <p className="text-xs text-muted-foreground">
          同一个文件夹只能属于一个项目；不能选择运行时配置目录。
        </p>
      </div>
      {failure && (
        <p role="alert" className="text-sm text-destructive">
          {failure}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onClose}>
          取消
        </Button>
        <Button type="submit" disabled={saving || name.trim() === ""}>
          {saving ? "保存中…" : "保存"}
        </Button>
      </div>
    </form>
  );
}
