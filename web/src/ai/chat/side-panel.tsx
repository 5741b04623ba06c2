// The chat's side panel: the project's files (resizable, by pointer or arrow keys), the skills centre
// or the tools centre. Each panel's content is its own lazy chunk.
import { X } from "lucide-react";
import { lazy, Suspense, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import type { Project } from "@/lib/ai";
import { clampFilesWidth, FILES_DEFAULT, FILES_KEY_STEP } from "./panel-width";
import type { ChatPanel } from "./use-chat-route";

const SkillsPanel = lazy(() => import("../skills/skills-panel").then((m) => ({ default: m.SkillsPanel })));
const ToolsPanel = lazy(() => import("../skills/tools-panel").then((m) => ({ default: m.ToolsPanel })));
const ProjectFilePanel = lazy(() =>
  import("../projects/project-file-panel").then((m) => ({ default: m.ProjectFilePanel })),
);

const CATALOGUES: Record<Exclude<ChatPanel, "files">, { title: string; description: string }> = {
  skills: { title: "技能中心", description: "当前可用的技能。选中后在下方输入内容即可运行。" },
  tools: {
    title: "工具中心",
    description: "模型在一次对话里可以自行调用的工具，以及是否允许它自动调用。",
  },
};

export type SidePanelProps = {
  panel: ChatPanel;
  project: Project | null;
  onUseSkill: (id: string) => void;
  onClose: () => void;
};

function CloseButton({ onClose }: { onClose: () => void }) {
  return (
    <Button type="button" variant="ghost" size="icon-sm" aria-label="关闭面板" onClick={onClose}>
      <X className="size-4" />
    </Button>
  );
}

export function SidePanel({ panel, project, onUseSkill, onClose }: SidePanelProps) {
  if (panel === "files") return <FilesPanel project={project} onClose={onClose} />;
  const { title, description } = CATALOGUES[panel];
  return (
    <aside
      aria-label={title}
      className="flex w-[420px] max-w-[68vw] shrink-0 flex-col gap-3 overflow-y-auto border-l border-border p-4"
    >
      <div className="flex items-start justify-between gap-2">
        <div>
          <h2 className="font-semibold">{title}</h2>
          <p className="text-xs text-muted-foreground">{description}</p>
        </div>
        <CloseButton onClose={onClose} />
      </div>
      <Suspense fallback={null}>
        {panel === "skills" ? <SkillsPanel onUseSkill={onUseSkill} /> : <ToolsPanel />}
      </Suspense>
    </aside>
  );
}

function FilesPanel({ project, onClose }: { project: Project | null; onClose: () => void }) {
  const [width, setWidth] = useState(FILES_DEFAULT);
  const resizeFrom = useRef<{ x: number; width: number } | null>(null);
  const startResize = (event: React.PointerEvent<HTMLButtonElement>) => {
    resizeFrom.current = { x: event.clientX, width };
    const move = (moveEvent: PointerEvent) => {
      const from = resizeFrom.current;
      if (from) setWidth(clampFilesWidth(from.width + from.x - moveEvent.clientX, window.innerWidth));
    };
    const up = () => {
      resizeFrom.current = null;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const widen = (by: number) => setWidth((w) => clampFilesWidth(w + by, window.innerWidth));
  return (
    <>
      <button
        type="button"
        aria-label="调整文件面板宽度"
        className="w-1 shrink-0 cursor-col-resize bg-border hover:bg-primary/40"
        onPointerDown={startResize}
        onKeyDown={(event) => {
          if (event.key === "ArrowLeft") widen(FILES_KEY_STEP);
          if (event.key === "ArrowRight") widen(-FILES_KEY_STEP);
        }}
      />
      <aside aria-label="项目文件" className="flex shrink-0 flex-col" style={{ width }}>
        {project ? (
          <Suspense fallback={null}>
            <ProjectFilePanel project={project} onClose={onClose} />
          </Suspense>
        ) : (
          <div className="flex flex-col gap-3 p-4">
            <div className="flex justify-end">
              <CloseButton onClose={onClose} />
            </div>
            <p className="text-sm text-muted-foreground">
              这个对话不属于任何项目，无法浏览项目文件。先在「项目」里新建或选择一个项目。
            </p>
          </div>
        )}
      </aside>
    </>
  );
}
