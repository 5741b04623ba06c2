// The name a paper's Word document is saved under.

const UNSAFE_RUN = /[\\/:*?"<>|]+/g;
const MAX_LENGTH = 60;

const COPY_NAMES = { student: "学生版", teacher: "教师版", answers: "答案卷" } as const;

/**
 * The paper title made safe as a file name (cut to 60 UTF-16 units), or "试卷", then the copy's name
 * where there is one (so that the three copies of one paper do not overwrite each other), plus ".docx".
 */
export function exportFileName(title: string, copy?: keyof typeof COPY_NAMES): string {
  const safe = title.replace(UNSAFE_RUN, "_").trim().slice(0, MAX_LENGTH);
  return `${safe === "" ? "试卷" : safe}${copy ? `（${COPY_NAMES[copy]}）` : ""}.docx`;
}
