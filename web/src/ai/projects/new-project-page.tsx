// The new project screen at "/q/projects/new": a folder, a name (the folder's name unless typed), create.
import { Link, useNavigate } from "@tanstack/react-router";
import { FolderOpen } from "lucide-react";
import { type FormEvent, useRef, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { describeAiFailure, hasDesktopHost } from "@/lib/ai";
import { projectStore } from "../stores/project-store";
import { pickFolder } from "./folder-picker";
import { ProjectsBrowserNotice } from "./project-parts";
import { lastPathSegment, NAME_LIMIT } from "./project-view";

export function NewProjectPage() {
  return (
    <div className="mx-auto flex w-full max-w-xl flex-col gap-5 pt-6">
      <header className="flex flex-col gap-1 text-center">
        <h1 className="text-2xl font-semibold">新建项目</h1>
        <p className="text-sm text-muted-foreground">同一件事，都在这里聊</p>
      </header>
      {hasDesktopHost() ? <NewProjectForm /> : <ProjectsBrowserNotice />}
    </div>
  );
}

function NewProjectForm() {
  const navigate = useNavigate();
  const [dir, setDir] = useState("");
  const [name, setName] = useState("");
  const [failure, setFailure] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const nameTyped = useRef(false);

  const choose = async () => {
    try {
      const picked = await pickFolder();
      if (!picked) return;
      setDir(picked);
      if (!nameTyped.current) setName(lastPathSegment(picked).slice(0, NAME_LIMIT));
    } catch (error) {
      setFailure(describeAiFailure(error));
    }
  };

  const create = async (event?: FormEvent) => {
    event?.preventDefault();
    if (creating) return;
    if (!dir) return void choose();
    if (name.trim() === "") return;
    setCreating(true);
    setFailure(null);
    try {
      const project = await projectStore.create({ dir, name: name.trim() });
      await navigate({ to: "/q/projects/$projectId", params: { projectId: project.id } });
    } catch (error) {
      setFailure(describeAiFailure(error));
      setCreating(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={(event) => void create(event)}>
      {failure && <Alert tone="error">{failure}</Alert>}
      <button
        type="button"
        onClick={() => void choose()}
        className="flex h-32 flex-col items-center justify-center gap-2 rounded-lg border-2 border-dashed border-border text-lg hover:bg-muted"
      >
        <FolderOpen aria-hidden className="size-8 text-muted-foreground" />
        <span className="font-medium">{dir ? lastPathSegment(dir) || dir : "选择文件夹"}</span>
      </button>
      <Input
        aria-label="项目名称"
        placeholder="取个名字"
        maxLength={NAME_LIMIT}
        value={name}
        onChange={(event) => {
          nameTyped.current = true;
          setName(event.target.value);
        }}
        // Enter works also while the create button is disabled: without a folder it opens the picker.
        onKeyDown={(event) => {
          if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
          event.preventDefault();
          void create();
        }}
      />
      <div className="flex gap-2">
        <Button type="submit" disabled={creating || !dir || name.trim() === ""}>
          {creating ? "创建中…" : "创建项目"}
        </Button>
        <Button variant="outline" asChild>
          <Link to="/q/projects">取消</Link>
        </Button>
      </div>
      <p className="font-mono text-xs break-all text-muted-foreground" data-testid="chosen-folder">
        {dir || "还没有选择文件夹：点上面的文件夹选择，或者按 Enter"}
      </p>
    </form>
  );
}
