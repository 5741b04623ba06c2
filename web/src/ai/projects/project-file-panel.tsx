// The project file panel beside a conversation: the folder as a tree, and a preview of the chosen file
// as the runtime reads it (text, extracted document text, pictures).
import { ChevronRight, File, FileImage, FileText, Folder, FolderOpen, RefreshCw, X } from "lucide-react";
import { type PointerEvent, useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Tooltip } from "@/components/ui/tooltip";
import {
  describeAiFailure,
  listProjectFiles,
  openProjectFolder,
  type Project,
  type ProjectFileEntry,
  type ProjectFileListing,
  type ProjectFilePreview,
  previewProjectFile,
} from "@/lib/ai";
import {
  clampTreeHeight,
  type FileIcon,
  fileIcon,
  formatFileSize,
  INITIAL_TREE_HEIGHT,
  previewKindLabel,
  rowIndent,
} from "./file-panel-view";

const ICONS: Record<FileIcon, typeof File> = { image: FileImage, text: FileText, file: File };

type PreviewState = { path: string; loading: boolean; preview: ProjectFilePreview | null };

export function ProjectFilePanel({ project, onClose }: { project: Project; onClose: () => void }) {
  const [listings, setListings] = useState<ReadonlyMap<string, ProjectFileListing>>(new Map());
  const [loadingDirs, setLoadingDirs] = useState<ReadonlySet<string>>(new Set());
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [preview, setPreview] = useState<PreviewState | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [opening, setOpening] = useState(false);
  const [treeHeight, setTreeHeight] = useState(INITIAL_TREE_HEIGHT);
  // Bumped on every reset: listings and previews of an older generation are dropped.
  const generation = useRef(0);
  const previewRequest = useRef(0);
  const panel = useRef<HTMLDivElement>(null);

  const fail = useCallback((error: unknown) => {
    const text = describeAiFailure(error);
    setFailure(text);
    toast.error(text);
  }, []);

  const load = useCallback(
    async (path: string) => {
      const asked = generation.current;
      setLoadingDirs((current) => new Set(current).add(path));
      try {
        const listing = await listProjectFiles(project.id, path);
        if (asked !== generation.current) return;
        setListings((current) => new Map(current).set(path, listing));
        setFailure(null);
      } catch (error) {
        if (asked === generation.current) fail(error);
      } finally {
        if (asked === generation.current)
          setLoadingDirs((current) => {
            const next = new Set(current);
            next.delete(path);
            return next;
          });
      }
    },
    [project.id, fail],
  );

  const reset = useCallback(() => {
    generation.current += 1;
    previewRequest.current += 1;
    setListings(new Map());
    setLoadingDirs(new Set());
    setExpanded(new Set());
    setPreview(null);
    void load("");
  }, [load]);

  useEffect(() => reset(), [reset]);

  const toggle = (entry: ProjectFileEntry) => {
    const open = !expanded.has(entry.path);
    setExpanded((current) => {
      const next = new Set(current);
      if (open) next.add(entry.path);
      else next.delete(entry.path);
      return next;
    });
    if (open && !listings.has(entry.path) && !loadingDirs.has(entry.path)) void load(entry.path);
  };

  const select = async (entry: ProjectFileEntry) => {
    const request = ++previewRequest.current;
    setPreview({ path: entry.path, loading: true, preview: null });
    try {
      const answer = await previewProjectFile(project.id, entry.path);
      if (request !== previewRequest.current) return;
      setPreview({ path: entry.path, loading: false, preview: answer });
      setFailure(null);
    } catch (error) {
      if (request !== previewRequest.current) return;
      setPreview({ path: entry.path, loading: false, preview: null });
      fail(error);
    }
  };

  const openFolder = async () => {
    setOpening(true);
    try {
      await openProjectFolder(project.id);
    } catch (error) {
      fail(error);
    } finally {
      setOpening(false);
    }
  };

  const startResize = (event: PointerEvent<HTMLButtonElement>) => {
    const startY = event.clientY;
    const startHeight = treeHeight;
    const target = event.currentTarget;
    target.setPointerCapture(event.pointerId);
    const move = (moved: globalThis.PointerEvent) =>
      setTreeHeight(
        clampTreeHeight(
          startHeight + moved.clientY - startY,
          panel.current?.clientHeight ?? window.innerHeight,
        ),
      );
    const stop = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", stop);
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", stop);
  };

  const resizeByKey = (delta: number) =>
    setTreeHeight((height) =>
      clampTreeHeight(height + delta, panel.current?.clientHeight ?? window.innerHeight),
    );

  const root = listings.get("");

  const renderLevel = (path: string, level: number) => {
    const listing = listings.get(path);
    if (!listing) return null;
    return listing.entries.map((entry) => {
      const isDir = entry.kind === "directory";
      const open = expanded.has(entry.path);
      const Icon = isDir ? (open ? FolderOpen : Folder) : ICONS[fileIcon(entry.name)];
      return (
        <li key={entry.path}>
          <button
            type="button"
            title={entry.path}
            aria-expanded={isDir ? open : undefined}
            aria-current={preview?.path === entry.path ? "true" : undefined}
            onClick={() => (isDir ? toggle(entry) : void select(entry))}
            className={cn(
              "flex w-full items-center gap-1.5 rounded py-0.5 pr-2 text-left text-sm hover:bg-muted",
              preview?.path === entry.path && "bg-muted font-medium",
            )}
            style={{ paddingLeft: rowIndent(level) }}
          >
            {isDir ? (
              <ChevronRight
                aria-hidden
                className={cn("size-3.5 shrink-0 transition-transform", open && "rotate-90")}
              />
            ) : (
              <span aria-hidden className="w-3.5 shrink-0" />
            )}
            <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
            <span className="truncate">{entry.name}</span>
          </button>
          {isDir && open && (
            <ul>
              {loadingDirs.has(entry.path) && (
                <li className="text-xs text-muted-foreground" style={{ paddingLeft: rowIndent(level + 1) }}>
                  读取目录…
                </li>
              )}
              {renderLevel(entry.path, level + 1)}
            </ul>
          )}
        </li>
      );
    });
  };

  const shown = preview?.preview;
  return (
    <div ref={panel} className="flex h-full min-h-0 flex-col border-l border-border bg-background">
      <header className="flex items-start gap-2 border-b border-border p-3">
        <div className="flex min-w-0 flex-1 flex-col">
          <h2 className="text-sm font-semibold">项目文件</h2>
          <span className="truncate text-xs text-muted-foreground" title={project.dir}>
            {project.name} · {project.dir}
          </span>
        </div>
        <Tooltip content="刷新文件列表">
          <Button variant="ghost" size="icon-sm" aria-label="刷新文件列表" onClick={reset}>
            <RefreshCw />
          </Button>
        </Tooltip>
        <Tooltip content="在文件管理器中打开项目文件夹">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="在文件管理器中打开项目文件夹"
            disabled={opening}
            onClick={() => void openFolder()}
          >
            <FolderOpen />
          </Button>
        </Tooltip>
        <Tooltip content="关闭文件面板">
          <Button variant="ghost" size="icon-sm" aria-label="关闭文件面板" onClick={onClose}>
            <X />
          </Button>
        </Tooltip>
      </header>
      {failure && (
        <p role="alert" className="border-b border-border px-3 py-1.5 text-xs text-destructive">
          {failure}
        </p>
      )}
      <div className="overflow-auto p-1" style={{ height: treeHeight }}>
        {loadingDirs.has("") && !root && <p className="px-2 text-xs text-muted-foreground">读取目录…</p>}
        <ul aria-label="项目文件夹">{renderLevel("", 0)}</ul>
        {root?.truncated && (
          <p className="px-2 pt-1 text-xs text-muted-foreground">目录项较多，只显示前 1000 项。</p>
        )}
      </div>
      <button
        type="button"
        aria-label="调整文件树高度"
        onPointerDown={startResize}
        onKeyDown={(event) => {
          if (event.key === "ArrowUp") resizeByKey(-20);
          if (event.key === "ArrowDown") resizeByKey(20);
        }}
        className="h-1.5 w-full shrink-0 cursor-row-resize border-y border-border bg-muted hover:bg-primary/30"
      />
      <section aria-label="文件预览" className="flex min-h-0 flex-1 flex-col">
        <div className="flex items-center gap-2 border-b border-border px-3 py-1.5 text-xs">
          <span className="min-w-0 flex-1 truncate font-mono">{preview?.path ?? "选择文件预览"}</span>
          {shown && (
            <span className="shrink-0 text-muted-foreground">
              {formatFileSize(shown.size)} · {previewKindLabel(shown.kind)}
            </span>
          )}
        </div>
        <div className="min-h-0 flex-1 overflow-auto p-3" data-testid="file-preview">
          <PreviewBody state={preview} />
        </div>
      </section>
    </div>
  );
}

function PreviewBody({ state }: { state: PreviewState | null }) {
  if (!state)
    return (
      <div className="flex flex-col gap-1 text-sm text-muted-foreground">
        <p>从上面的目录树选择文件，在这里预览。</p>
        <p className="text-xs">支持文本、图片，以及 docx / pdf / xlsx / pptx 的文本预览。</p>
      </div>
    );
  if (state.loading) return <p className="text-sm text-muted-foreground">读取文件…</p>;
  const preview = state.preview;
  if (!preview) return null;
  if (preview.kind === "image" && preview.dataUrl)
    return <img src={preview.dataUrl} alt={preview.name} className="max-h-full max-w-full object-contain" />;
  if (
    preview.kind === "binary" ||
    (preview.kind !== "text" && preview.kind !== "document" && preview.kind !== "image")
  )
    return <p className="text-sm text-muted-foreground">{preview.note || "二进制文件，暂不预览。"}</p>;
  return (
    <div className="flex flex-col gap-2">
      {preview.note && (
        <p className="rounded bg-amber-50 px-2 py-1 text-xs text-amber-900 dark:bg-amber-950 dark:text-amber-100">
          {preview.note}
        </p>
      )}
      <pre className="font-mono text-xs break-words whitespace-pre-wrap">{preview.text ?? ""}</pre>
    </div>
  );
}
