// Fast mode: the guide to the structured-text markers over one input holding the whole question.
import { Lightbulb } from "lucide-react";
import { LazyRichInput } from "@/components/rich-input/lazy";
import { useWordImport, WordImportButton, WordImportWarnings } from "@/lib/docx-import/word-import";
import type { JSONContent } from "@/lib/records";

/** Each point: what it marks, the two ways a line may start, and the closing words. */
const GUIDE: [string, string, string, string][] = [
  ["选项：", "A.", "A、", "开头"],
  ["答案：", "答案：", "答案:", "开头"],
  ["解析：", "解析：", "解析:", "开头"],
  ["复合题子题：", "1.", "(1)", "等序号开头"],
];

const code = "rounded bg-background px-1 font-mono";

type FastBodyProps = {
  document: JSONContent;
  onChange: (document: JSONContent) => void;
  onBusyChange: (id: string, busy: boolean) => void;
};

export function FastBody({ document, onChange, onBusyChange }: FastBodyProps) {
  // A Word document with one or more questions fills the text, as a paste would.
  const word = useWordImport(onChange);
  return (
    <div className="flex flex-col gap-3" {...word.dropHandlers}>
      <aside
        aria-labelledby="fast-guide-title"
        className="rounded-lg border border-blue-200 bg-blue-50/60 p-3 text-sm dark:border-blue-900 dark:bg-blue-950/30"
      >
        <h2 id="fast-guide-title" className="flex items-center gap-2 font-semibold">
          <Lightbulb aria-hidden className="size-4" />
          智能识别录入指南
        </h2>
        <p className="mt-1">在下方直接粘贴或输入整道题目（包含题干、选项、答案、解析），系统会自动解析。</p>
        <ul className="mt-2 grid gap-1 sm:grid-cols-2">
          {GUIDE.map(([term, first, second, end]) => (
            <li key={term}>
              <span className="font-medium">{term}</span>以 <code className={code}>{first}</code> 或{" "}
              <code className={code}>{second}</code> {end}
            </li>
          ))}
        </ul>
      </aside>
      <LazyRichInput
        id="fast-editor"
        value={document}
        onChange={onChange}
        onBusyChange={onBusyChange}
        aria-label="题目内容"
        placeholder="在此粘贴或输入整道题目"
      />
      <WordImportButton importer={word} label="导入 Word" />
      <WordImportWarnings warnings={word.warnings} />
    </div>
  );
}
