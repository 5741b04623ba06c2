// The quick-parse import at "/q/papers/fast": paste a whole paper, preview the structure it is read
// as, and import it as a new paper in one request. The preview is a snapshot: it changes only when
// the user asks for a new one.
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Loader2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { LazyRichInput } from "@/components/rich-input/lazy";
import { Button } from "@/components/ui/button";
import { useWordImport, WordImportButton, WordImportWarnings } from "@/lib/docx-import/word-import";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { JSONContent } from "@/lib/records";
import { arrangeWordPaper } from "./docx/word-paper";
import { pastedPaperLines } from "./dollar-formulas";
import { holdsUnsavedPicture, importedPaperId, importPaperRequest } from "./import-request";
import { type PaperPreview, parsePaper } from "./paper-grammar";
import { PreviewPanel } from "./preview-panel";
import { usePreviewDuplicates } from "./use-preview-duplicates";

const HELP_POINTS: readonly [string, string][] = [
  ["题块：", "以“一、客观题”、“二、填空题”等开头"],
  ["题目：", "以“1.”、“2.”等序号开头"],
  ["选项：", "以 A. B. C. D. 开头"],
  ["其它：", "支持“答案：”、“解析：”等标记"],
];

export function ImportPage() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [content, setContent] = useState<JSONContent | null>(null);
  // Anything typed or pasted counts, even when deleted again by hand; only "清空内容" resets it.
  const [touched, setTouched] = useState(false);
  const [preview, setPreview] = useState<PaperPreview | null>(null);
  const [importing, setImporting] = useState(false);
  // Questions the bank already holds, and the user's choice to leave each out of the import.
  const duplicates = usePreviewDuplicates(preview);
  // Pasted pictures are still on their way to the server; a request must not carry them inline.
  const [busy, setBusy] = useState(false);
  // A Word document replaces the paste area's content, as a paste into an empty area would.
  const word = useWordImport((doc) => {
    setContent(doc);
    setTouched(true);
  }, arrangeWordPaper);

  const confirmImport = async (shown: PaperPreview) => {
    const request = importPaperRequest(shown);
    if (holdsUnsavedPicture(request)) {
      toast.error("部分图片仍在处理中，请稍候重新生成预览");
      return;
    }
    setImporting(true);
    await runAction({
      run: () => qApi.importPaper(request),
      success: "试卷导入成功",
      fallback: "导入试卷失败",
      followUp: async (answer) => {
        const paperId = importedPaperId(answer);
        await invalidateBankKeys(queryClient, bankKeys.papers());
        if (paperId !== null) await navigate({ to: "/q/papers/$id", params: { id: paperId } });
      },
    });
    setImporting(false);
  };

  return (
    <div className="flex flex-col gap-4 pb-10" {...word.dropHandlers}>
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold">快速解析导入</h1>
        <p className="text-sm text-muted-foreground">将整卷文本粘贴到下方，自动识别题目结构并导入系统。</p>
      </header>
      <section
        aria-labelledby="paper-parse-help"
        className="rounded-lg border border-sky-300 bg-sky-50 p-4 text-sm text-sky-950 dark:border-sky-800 dark:bg-sky-950 dark:text-sky-100"
      >
        <h2 id="paper-parse-help" className="mb-1 font-semibold">
          试卷整卷解析说明
        </h2>
        <p>在下方编辑器中粘贴完整试卷内容。系统会根据大白话的分法自动识别题块和题目：</p>
        <ul className="mt-2 list-disc pl-5">
          {HELP_POINTS.map(([name, text]) => (
            <li key={name}>
              <strong>{name}</strong>
              {text}
            </li>
          ))}
        </ul>
      </section>
      <div className="grid gap-4 lg:grid-cols-4">
        <div className="flex flex-col gap-3 lg:col-span-3">
          <p className="text-sm font-medium">
            试卷文本粘贴区<span className="font-normal text-muted-foreground"> 支持富文本</span>
          </p>
          {/* A whole paper is long: the area scrolls, so the buttons and the preview stay in reach. */}
          <div className="max-h-[65vh] overflow-y-auto">
            <LazyRichInput
              id="paper-parse-editor"
              aria-label="试卷文本粘贴区"
              // Typed "1. " stays a numbered line of the paper, not a list the grammar would not see.
              numberedListShortcut={false}
              readPastedText={pastedPaperLines}
              value={content}
              onChange={(doc) => {
                setContent(doc);
                setTouched(true);
              }}
              onBusyChange={(_id, isBusy) => setBusy(isBusy)}
            />
          </div>
          <div className="flex flex-wrap justify-end gap-2">
            <div className="mr-auto">
              <WordImportButton importer={word} label="导入 Word 文档" />
            </div>
            <Button
              variant="outline"
              onClick={() => {
                setContent(null);
                setTouched(false);
                word.clearWarnings();
              }}
            >
              清空内容
            </Button>
            <Button disabled={!touched || busy} onClick={() => setPreview(parsePaper(content))}>
              {busy ? "图片上传中..." : "生成预览"}
            </Button>
          </div>
        </div>
        <div className="flex flex-col gap-3 self-start lg:sticky lg:top-4">
          <PreviewPanel preview={preview} mark={duplicates.mark} />
          <WordImportWarnings warnings={word.warnings} />
          {preview && (
            <Button
              className="w-full"
              disabled={importing || busy}
              onClick={() => void confirmImport(duplicates.kept(preview))}
            >
              {importing && <Loader2 aria-hidden className="animate-spin" />}
              确认导入
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}

export default ImportPage;
