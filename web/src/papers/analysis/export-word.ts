// "导出分析 Word": the document with the charts as pictures, offered as a download. Loaded on first use.
import { Packer } from "docx";
import { offerDownload } from "../export/offer-download";
import { type AnalysisDocumentInput, buildAnalysisDocument } from "./analysis-document";
import { analysisFileName } from "./analysis-texts";
import { chartPictures } from "./chart-pictures";
import type { ChartSpec } from "./chart-spec";

export async function exportAnalysisToWord(
  input: Omit<AnalysisDocumentInput, "pictures">,
  charts: readonly ChartSpec[],
): Promise<void> {
  const pictures = await chartPictures(charts);
  const file = await Packer.toBlob(buildAnalysisDocument({ ...input, pictures }));
  offerDownload(file, analysisFileName(input.title, "docx"));
}
