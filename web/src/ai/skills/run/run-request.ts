// The composer's skill options and the options record of a run request built from them.
import type { SkillRunInput } from "@/lib/ai";

type SkillRunOptions = SkillRunInput["options"];

export type SkillForm = {
  model: string;
  questionTypes: readonly string[];
  difficulty: string;
  /** The limit per paragraph as typed. */
  perChunk: string;
  instructions: string;
};

export const DEFAULT_SOURCE = "粘贴内容";
export const GENERATE_SOURCE = "参考资料";
export const MAX_PER_CHUNK = 12;

export const initialSkillForm: SkillForm = {
  model: "default",
  questionTypes: [],
  difficulty: "none",
  perChunk: "5",
  instructions: "",
};

/** Only the keys that apply; an empty record when none does. */
export function runOptions(form: SkillForm): SkillRunOptions {
  const options: SkillRunOptions = {};
  if (form.model !== "default" && form.model !== "") options.model = form.model;
  if (form.questionTypes.length > 0) options.questionTypes = [...form.questionTypes];
  const instructions = form.instructions.trim();
  if (instructions !== "") options.instructions = instructions;
  if (form.difficulty !== "none") options.difficulty = form.difficulty;
  const limit = Number.parseInt(form.perChunk.trim(), 10);
  if (Number.isFinite(limit) && limit > 0) options.questionsPerChunk = Math.min(limit, MAX_PER_CHUNK);
  return options;
}

/** The document name sent: the source name trimmed, or the default when blank. */
export function documentName(source: string): string {
  const trimmed = source.trim();
  return trimmed === "" ? DEFAULT_SOURCE : trimmed;
}
