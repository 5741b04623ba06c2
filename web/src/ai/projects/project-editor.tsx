// The one editor of a project's name and folder, in the edit dialog and on the project list alike:
// a blank name cannot be saved, the folder is sent only when it changed, a failure stays in the form.
import { type FormEvent, useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { describeAiFailure, type Project } from "@/lib/ai";
import { projectStore } from "../stores/project-store";
import { pickFolder } from "./folder-picker";
import { NAME_LIMIT, projectUpdate } from "./project-view";

export type ProjectEditorProps = {
  project: Project;
  /** After a save, with the project as stored. */
  onSaved: (project: Project) => void;
  onCancel: () => void;
};

export function ProjectEditor({ project, onSaved, onCancel }: ProjectEditorProps) {
  const ids = useId();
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

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || name.trim() === "") return;
    setSaving(true);
    setFailure(null);
    try {
      onSaved(await projectStore.update(projectUpdate(project, name, dir)));
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form className="flex flex-col gap-3" onSubmit={(event) => void save(event)}>
      <div className="flex flex-col gap-1 text-sm">
        <label htmlFor={`${ids}-name`} className="font-medium">
          项目名称
        </label>
        <Input
          id={`${ids}-name`}
          maxLength={NAME_LIMIT}
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <span className="font-medium" id={`${ids}-dir`}>
          项目文件夹
        </span>
        <div className="flex gap-2">
          <Input readOnly aria-labelledby={`${ids}-dir`} value={dir} className="font-mono text-xs" />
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
        <Button type="button" variant="outline" onClick={onCancel}>
          取消
        </Button>
        <Button type="submit" disabled={saving || name.trim() === ""}>
          {saving ? "保存中…" : "保存"}
        </Button>
      </div>
    </form>
  );
}
