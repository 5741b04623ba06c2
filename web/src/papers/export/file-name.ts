// The name a paper's Word document is saved under.

const UNSAFE_RUN = /[\\/:*?"<>|]+/g;
const MAX_LENGTH = 60;

/** The paper title made safe as a file name (cut to 60 UTF-16 units), or "试卷", plus ".docx". */
export function exportFileName(title: string): string {
  const safe = title.replace(UNSAFE_RUN, "_").trim().slice(0, MAX_LENGTH);
  return `${safe === "" ? "试卷" : safe}.docx`;
}
