// "导出分析 Excel": the workbook offered as a download. Loaded on first use.

import { offerDownload } from "../export/offer-download";
import { analysisFileName } from "./analysis-texts";
import { type AnalysisWorkbookInput, buildAnalysisWorkbook } from "./analysis-workbook";

const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

export async function exportAnalysisToExcel(input: AnalysisWorkbookInput): Promise<void> {
  const bytes = await buildAnalysisWorkbook(input);
  offerDownload(
    new Blob([bytes as Uint8Array<ArrayBuffer>], { type: XLSX_TYPE }),
    analysisFileName(input.title, "xlsx"),
  );
}
