// Creates a paper from the cart, strictly one step after another: the paper, its one section "试题",
// then each question in cart order. The first failure stops the rest; the outcome says how far it got.
import { errorText } from "@/lib/qapi/action";
import { CREATE_PAPER_BAD_ANSWER, createdId } from "@/lib/qapi/created";
import type { CreatePaperArgs, QApi } from "@/lib/qapi/types";

export const SECTION_TITLE = "试题";
export const DEFAULT_PAPER_NAME = "新建试卷";
const CREATE_FALLBACK = "创建试卷失败";

export type CreateForm = { name: string; description: string; timeLimit: string; totalScore: string };

export const INITIAL_FORM: CreateForm = { name: "", description: "", timeLimit: "120", totalScore: "100" };

/** Opening the dialog names a nameless paper "新建试卷"; a typed name stays. */
export function formOnOpen(form: CreateForm): CreateForm {
  return form.name.trim() === "" ? { ...form, name: DEFAULT_PAPER_NAME } : form;
}

export function canCreate(form: CreateForm, cartSize: number, creating: boolean): boolean {
  return !creating && cartSize > 0 && form.name.trim() !== "";
}

/** A number field read as a base-10 integer; 0 when it cannot be read. */
export function readIntegerField(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 0 : value;
}

export function createPaperArgs(form: CreateForm): CreatePaperArgs {
  const description = form.description.trim();
  return {
    title: form.name.trim(),
    ...(description !== "" ? { description } : {}),
    timeLimit: readIntegerField(form.timeLimit),
    totalScore: readIntegerField(form.totalScore),
  };
}

export type CreateOutcome =
  | { kind: "created"; paperId: string; title: string; added: number }
  | { kind: "partial"; paperId: string; added: number; total: number; message: string }
  | { kind: "failed"; message: string };

export async function createPaperFromCart(
  qApi: Pick<QApi, "createPaper" | "createPaperSection" | "addPaperItem">,
  form: CreateForm,
  questionIds: readonly string[],
): Promise<CreateOutcome> {
  const args = createPaperArgs(form);
  let paperId: string;
  try {
    paperId = createdId(await qApi.createPaper(args), CREATE_PAPER_BAD_ANSWER);
  } catch (error) {
    return { kind: "failed", message: errorText(error, CREATE_FALLBACK) };
  }
  let added = 0;
  try {
    const sectionId = createdId(
      await qApi.createPaperSection({ paperId, title: SECTION_TITLE }),
      CREATE_FALLBACK,
    );
    for (const questionId of questionIds) {
      await qApi.addPaperItem({ sectionId, questionId });
      added += 1;
    }
  } catch (error) {
    const message = errorText(error, CREATE_FALLBACK);
    return { kind: "partial", paperId, added, total: questionIds.length, message };
  }
  return { kind: "created", paperId, title: args.title, added };
}

/** The toast that reports the outcome. */
export function outcomeToast(outcome: CreateOutcome): { tone: "success" | "error"; text: string } {
  switch (outcome.kind) {
    case "created":
      return { tone: "success", text: `已创建试卷「${outcome.title}」，共 ${outcome.added} 道题` };
    case "partial":
      return {
        tone: "error",
        text: `试卷已创建，但只加入了 ${outcome.added}/${outcome.total} 道题：${outcome.message}。请到试卷里补充剩余题目。`,
      };
    case "failed":
      return { tone: "error", text: outcome.message };
  }
}
