// The paper info form's fields: their rules, their start values and the write they make.
import { z } from "zod";
import type { CreatePaperArgs } from "@/lib/qapi/types";
import type { Paper } from "@/lib/records";

const DEFAULT_TIME_LIMIT = 120;
const DEFAULT_TOTAL_SCORE = 100;

/** A number field's text as a number; an empty field reads 0. */
function readNumber(text: string): number {
  return text.trim() === "" ? 0 : Number(text);
}

const atLeastZero = (message: string) =>
  z.string().refine((text) => {
    const value = readNumber(text);
    return Number.isFinite(value) && value >= 0;
  }, message);

export const paperFormSchema = z.object({
  // Not trimmed: two spaces are a valid title.
  title: z.string().min(2, "标题至少需要 2 个字符"),
  description: z.string(),
  timeLimit: atLeastZero("限时必须为正数"),
  totalScore: atLeastZero("总分必须为正数"),
});

export type PaperFormValues = z.infer<typeof paperFormSchema>;

type PaperInfo = Pick<Paper, "title" | "description" | "timeLimit" | "totalScore">;

/** Create starts empty at 120 minutes and 100 points; edit starts from the paper, 0 or none read as those. */
export function paperFormDefaults(paper: PaperInfo | null): PaperFormValues {
  return {
    title: paper?.title ?? "",
    description: paper?.description ?? "",
    timeLimit: String(paper?.timeLimit || DEFAULT_TIME_LIMIT),
    totalScore: String(paper?.totalScore || DEFAULT_TOTAL_SCORE),
  };
}

export function paperWrite(values: PaperFormValues): Required<CreatePaperArgs> {
  return {
    title: values.title,
    description: values.description,
    timeLimit: readNumber(values.timeLimit),
    totalScore: readNumber(values.totalScore),
  };
}
