// The "试卷分析" panel of a paper or of the composer's cart: the summary, the 双向细目表 with its
// knowledge-point / category switch, the three charts and the two exports.
import { FileChartColumn, FileSpreadsheet, Loader2 } from "lucide-react";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useCategories } from "@/lib/qapi/hooks";
import type { Category, PaperDetail, Question } from "@/lib/records";
import { type AnalysisItem, itemsOfCart, itemsOfPaper } from "./analysis-items";
import { ANALYSIS_TITLE, TABLE_TITLE, tableNotes } from "./analysis-texts";
import { analysisCharts } from "./chart-spec";
import { ChartView } from "./chart-view";
import { analysePaper } from "./paper-analysis";
import { SummaryView } from "./summary-view";
import { buildSpecTable, type TableMode } from "./two-way-table";
import { SpecTableView } from "./two-way-table-view";

export type AnalysisSource =
  { kind: "paper"; paper: PaperDetail } | { kind: "cart"; cart: readonly Question[]; title: string };

const NO_CATEGORIES: Category[] = [];

function itemsOf(source: AnalysisSource): AnalysisItem[] {
  return source.kind === "paper" ? itemsOfPaper(source.paper) : itemsOfCart(source.cart);
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

type ExportKind = "word" | "excel";

const EXPORTS: Record<ExportKind, { label: string; done: string; failed: string }> = {
  word: { label: "导出分析 Word", done: "分析 Word 已生成，请查看下载", failed: "生成分析 Word 失败" },
  excel: { label: "导出分析 Excel", done: "分析 Excel 已生成，请查看下载", failed: "生成分析 Excel 失败" },
};

function TableModeSwitch({ mode, onChange }: { mode: TableMode; onChange: (mode: TableMode) => void }) {
  const on = mode === "category";
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      onClick={() => onChange(on ? "knowledge" : "category")}
      className="inline-flex items-center gap-2 rounded-md px-1 py-0.5 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
    >
      <span
        aria-hidden
        className={cn(
          "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full border border-border transition-colors",
          on ? "bg-primary" : "bg-muted",
        )}
      >
        <span
          className={cn(
            "inline-block size-4 rounded-full bg-background shadow transition-transform",
            on ? "translate-x-4" : "translate-x-0.5",
          )}
        />
      </span>
      按分类树统计
    </button>
  );
}

export function AnalysisPanel({ source }: { source: AnalysisSource }) {
  const categories = useCategories();
  const categoryList = categories.data ?? NO_CATEGORIES;
  const [mode, setMode] = useState<TableMode>("knowledge");
  const [running, setRunning] = useState<ExportKind | null>(null);

  const items = useMemo(() => itemsOf(source), [source]);
  const analysis = useMemo(() => analysePaper(items, categoryList), [items, categoryList]);
  const table = useMemo(() => buildSpecTable(items, mode, categoryList), [items, mode, categoryList]);
  const charts = useMemo(() => analysisCharts(analysis), [analysis]);
  const title = source.kind === "paper" ? source.paper.title : source.title;
  const statedTotal =
    source.kind === "paper" && typeof source.paper.totalScore === "number" ? source.paper.totalScore : null;

  async function run(kind: ExportKind) {
    setRunning(kind);
    try {
      if (kind === "word") {
        const { exportAnalysisToWord } = await import("./export-word");
        await exportAnalysisToWord({ title, analysis, table, statedTotal }, charts);
      } else {
        const { exportAnalysisToExcel } = await import("./export-excel");
        await exportAnalysisToExcel({ title, analysis, table, statedTotal });
      }
      toast.success(EXPORTS[kind].done);
    } catch (error) {
      toast.error(`${EXPORTS[kind].failed}：${failureText(error)}`);
    } finally {
      setRunning(null);
    }
  }

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-semibold">{ANALYSIS_TITLE}</h2>
        <div className="flex flex-wrap gap-2">
          {(Object.keys(EXPORTS) as ExportKind[]).map((kind) => (
            <Button
              key={kind}
              variant="outline"
              size="sm"
              disabled={running !== null}
              onClick={() => void run(kind)}
            >
              {running === kind ? (
                <Loader2 aria-hidden className="animate-spin" />
              ) : kind === "word" ? (
                <FileChartColumn aria-hidden />
              ) : (
                <FileSpreadsheet aria-hidden />
              )}
              {EXPORTS[kind].label}
            </Button>
          ))}
        </div>
      </div>
      <SummaryView analysis={analysis} statedTotal={statedTotal} linkQuestions={source.kind === "paper"} />
      <section aria-labelledby="analysis-table" className="flex flex-col gap-2">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h3 id="analysis-table" className="font-semibold">
            {TABLE_TITLE}
          </h3>
          <TableModeSwitch mode={mode} onChange={setMode} />
        </div>
        <SpecTableView table={table} />
        <ul className="flex flex-col gap-0.5 text-xs text-muted-foreground">
          {tableNotes(table, analysis).map((text) => (
            <li key={text}>{text}</li>
          ))}
        </ul>
      </section>
      <section aria-label="分析图表" className="grid gap-4 lg:grid-cols-2">
        {charts.map((spec) => (
          <div key={spec.key} className={cn(spec.key === "knowledge" && "lg:col-span-2")}>
            <ChartView spec={spec} />
          </div>
        ))}
      </section>
    </div>
  );
}

export default AnalysisPanel;
