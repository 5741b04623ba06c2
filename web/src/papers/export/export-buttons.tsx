// The paper view's Word export buttons: the plain document, and one with editable formulas and
// pictures. Each builds in a chunk loaded on first use and shows its progress and outcome.
import { FileDown, Loader2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import type { PaperDetail } from "@/lib/records";
import { useSessionService } from "@/lib/session";
import {
  leftOutOfPlainExport,
  PLAIN_EXPORT_TOOLTIP,
  plainExportMessage,
  RICH_EXPORT_TOOLTIP,
} from "../view/export-notice";
import { HandoutDialog } from "./handout-dialog";
import type { HandoutOptions } from "./handout-settings";
import type { ExportKind } from "./paper-document";
import { desktopDownloadFolder } from "./saved-folder";

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Long enough to reach the toast's "打开所在文件夹". */
const SAVED_TOAST_MS = 10_000;

const BUTTONS: { kind: ExportKind; label: string; tooltip: string }[] = [
  { kind: "plain", label: "导出 Word", tooltip: PLAIN_EXPORT_TOOLTIP },
  { kind: "rich", label: "导出 Word（含公式与图片）", tooltip: RICH_EXPORT_TOOLTIP },
];

export function ExportButtons({ paper }: { paper: PaperDetail }) {
  const session = useSessionService();
  const [running, setRunning] = useState<ExportKind | null>(null);
  // The equation export asks which copy first.
  const [choosing, setChoosing] = useState(false);

  async function run(kind: ExportKind, handout?: HandoutOptions) {
    setRunning(kind);
    try {
      const { exportPaperToWord } = await import("./deliver");
      await exportPaperToWord(paper, kind, { baseUrl: session.baseUrl(), token: session.token() }, handout);
      const message =
        kind === "plain" ? plainExportMessage(leftOutOfPlainExport(paper)) : "Word 已生成，请查看下载";
      const folder = await desktopDownloadFolder();
      if (folder === null) toast.success(message);
      else
        toast.success(message, {
          description: `已保存到 ${folder.path}`,
          duration: SAVED_TOAST_MS,
          action: {
            label: "打开所在文件夹",
            onClick: () =>
              void folder
                .open()
                .catch((error: unknown) => toast.error(`无法打开文件夹：${failureText(error)}`)),
          },
        });
    } catch (error) {
      toast.error(`生成 Word 失败：${failureText(error)}`);
    } finally {
      setRunning(null);
    }
  }

  return (
    <>
      {BUTTONS.map(({ kind, label, tooltip }) => (
        <Tooltip key={kind} content={tooltip}>
          <Button
            variant="outline"
            size="sm"
            disabled={running !== null}
            onClick={() => (kind === "rich" ? setChoosing(true) : void run(kind))}
          >
            {running === kind ? <Loader2 aria-hidden className="animate-spin" /> : <FileDown aria-hidden />}
            {label}
          </Button>
        </Tooltip>
      ))}
      <HandoutDialog
        open={choosing}
        onOpenChange={setChoosing}
        onExport={(handout) => {
          setChoosing(false);
          void run("rich", handout);
        }}
      />
    </>
  );
}
