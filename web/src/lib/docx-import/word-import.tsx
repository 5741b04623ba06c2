// The "import a Word document" controls a screen embeds: a button with a file chooser, dropping a
// file on the screen, progress with cancel, the failure message, and the warnings of the last
// import. The reader itself (worker and all) loads on first use.
import { FileUp, Loader2, TriangleAlert } from "lucide-react";
import { type DragEvent, useCallback, useId, useRef, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import type { JSONContent } from "@/lib/records/content";
import type { DocxContent, ImportWarning } from "./document-reader";

export type { DocxContent, ImportWarning };

const DOCX_TYPES = ".docx,application/vnd.openxmlformats-officedocument.wordprocessingml.document";

type Phase =
  { kind: "idle" } | { kind: "reading"; done: number; total: number } | { kind: "failed"; message: string };

export type WordImport = {
  phase: Phase;
  warnings: ImportWarning[];
  read(file: File): void;
  cancel(): void;
  clearWarnings(): void;
  /** Spread on the screen's root: a file dropped anywhere on it is imported. */
  dropHandlers: {
    onDragOverCapture(event: DragEvent): void;
    onDropCapture(event: DragEvent): void;
  };
};

/** The dropped file to import: the first that is not a picture (pictures belong to the editor). */
function droppedDocument(event: DragEvent): File | null {
  const files = [...(event.dataTransfer?.files ?? [])];
  return files.find((file) => !file.type.startsWith("image/")) ?? null;
}

function carriesFiles(event: DragEvent): boolean {
  return [...(event.dataTransfer?.types ?? [])].includes("Files");
}

/** Runs `work` when the browser is idle (soon at the latest), or on the next task where it cannot tell. */
function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(work, { timeout: 3000 });
  else setTimeout(work, 0);
}

export function importSummary(content: DocxContent): string {
  return `已导入 Word 文档：${content.paragraphs} 段，${content.formulas} 个公式，${content.pictures} 张图片`;
}

/** One screen's Word import: each document read is arranged for the screen (optional) and applied. */
export function useWordImport(
  apply: (doc: JSONContent) => void,
  arrange: (doc: JSONContent) => JSONContent = (doc) => doc,
): WordImport {
  const [phase, setPhase] = useState<Phase>({ kind: "idle" });
  const [warnings, setWarnings] = useState<ImportWarning[]>([]);
  const cancelRef = useRef<(() => void) | null>(null);
  const latest = useRef({ apply, arrange });
  latest.current = { apply, arrange };

  const read = useCallback((file: File) => {
    if (cancelRef.current) return;
    setPhase({ kind: "reading", done: 0, total: 0 });
    let reading: import("./read-in-worker").DocxReading | null = null;
    let cancelled = false;
    cancelRef.current = () => {
      cancelled = true;
      reading?.cancel();
    };
    import("./read-in-worker")
      .catch(() => {
        throw new Error("无法加载 Word 导入组件，请检查与服务器的连接后重试");
      })
      .then((module) => {
        if (cancelled) throw new module.ReadCancelled();
        reading = module.readDocxInWorker(file, (done, total) => setPhase({ kind: "reading", done, total }));
        return reading.result;
      })
      .then(
        (content) => {
          setPhase({ kind: "idle" });
          setWarnings(content.warnings);
          latest.current.apply(latest.current.arrange(content.doc));
          // Once the page is idle: the toast measures itself, which lays out the page, and the page
          // is taking a long document in just now.
          whenIdle(() => toast.success(importSummary(content)));
        },
        (error: unknown) => {
          if (cancelled) {
            setPhase({ kind: "idle" });
            toast.info("已取消导入 Word 文档");
            return;
          }
          const message = error instanceof Error ? error.message : String(error);
          setPhase({ kind: "failed", message });
          toast.error(`导入失败：${message}`);
        },
      )
      .finally(() => {
        cancelRef.current = null;
      });
  }, []);

  return {
    phase,
    warnings,
    read,
    cancel: () => cancelRef.current?.(),
    clearWarnings: () => setWarnings([]),
    dropHandlers: {
      onDragOverCapture: (event) => {
        if (carriesFiles(event)) event.preventDefault();
      },
      onDropCapture: (event) => {
        const file = droppedDocument(event);
        if (!file) return;
        event.preventDefault();
        event.stopPropagation();
        read(file);
      },
    },
  };
}

/** The button, the progress line with "取消", and the last failure. */
export function WordImportButton({ importer, label }: { importer: WordImport; label: string }) {
  const input = useRef<HTMLInputElement>(null);
  const { phase } = importer;
  return (
    <div className="flex flex-wrap items-center gap-2">
      <input
        ref={input}
        type="file"
        accept={DOCX_TYPES}
        className="hidden"
        tabIndex={-1}
        aria-hidden
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) importer.read(file);
        }}
      />
      <Button
        type="button"
        variant="outline"
        disabled={phase.kind === "reading"}
        onClick={() => input.current?.click()}
      >
        {phase.kind === "reading" ? <Loader2 aria-hidden className="animate-spin" /> : <FileUp aria-hidden />}
        {label}
      </Button>
      {phase.kind === "reading" && (
        <>
          <span role="status" className="text-sm text-muted-foreground">
            {phase.total > 0
              ? `正在读取 Word 文档… ${phase.done} / ${phase.total} 段`
              : "正在读取 Word 文档…"}
          </span>
          <Button type="button" variant="ghost" size="sm" onClick={importer.cancel}>
            取消
          </Button>
        </>
      )}
      {phase.kind === "failed" && (
        <p role="alert" className="basis-full text-sm text-destructive">
          导入失败：{phase.message}
        </p>
      )}
    </div>
  );
}

/** What did not come over as it was, each with the paragraph it is in. */
export function WordImportWarnings({ warnings }: { warnings: ImportWarning[] }) {
  const headingId = useId();
  if (warnings.length === 0) return null;
  return (
    <section
      aria-labelledby={headingId}
      className="flex flex-col gap-2 rounded-lg border border-amber-300 bg-amber-50 p-4 text-sm text-amber-950 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100"
    >
      <h2 id={headingId} className="flex items-center gap-2 font-semibold">
        <TriangleAlert aria-hidden className="size-4" />
        Word 导入提示（{warnings.length}）
      </h2>
      <ul className="flex max-h-60 flex-col gap-1 overflow-y-auto">
        {warnings.map((warning, index) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: a fixed list for one import
          <li key={index}>
            <span className="font-medium">第 {warning.paragraph} 段：</span>
            {warning.message}
          </li>
        ))}
      </ul>
    </section>
  );
}
