// What the interface accepts as a proposal payload before it shows a card or writes anything: the
// fields each apply reads, with the right types. Extra fields pass; a payload missing one is refused
// with a message naming the field, so a malformed event never reaches the bank.
import { z } from "zod";
import type { PayloadOf, StoredKind, TypedProposal } from "./proposal-kinds";

const text = z.string();
const optionalText = z.string().nullish();
const image = z.object({ name: z.string().optional(), dataUrl: z.string() });

const draftQuestion: z.ZodType = z.lazy(() =>
  z.object({
    type: text,
    title: text,
    options: z.array(z.object({ label: text, text: text, isAnswer: z.boolean().optional() })).optional(),
    answer: optionalText,
    analysis: optionalText,
    subQuestions: z.array(draftQuestion).optional(),
  }),
);

const categoryFields = z.object({
  name: text,
  description: z.string().optional(),
  parentId: optionalText,
  sortOrder: z.number().optional(),
});

const questionText = z.object({
  title: text,
  answer: text,
  analysis: text,
  options: z.array(z.object({ label: text, text: text, isAnswer: z.boolean().optional() })),
});

const base = { id: text.min(1), reason: z.string().optional() };

const SCHEMAS: Record<StoredKind, z.ZodType> = {
  category: z.object({
    ...base,
    action: text,
    after: categoryFields,
    before: categoryFields.optional(),
    target: z.object({ id: text }).optional(),
  }),
  question: z.object({
    ...base,
    question: draftQuestion,
    categoryId: z.string().optional(),
    difficulty: z.string().optional(),
    tags: z.array(text).optional(),
    images: z.array(image).optional(),
    batchId: z.string().optional(),
    source: z.object({ conversationId: text }).optional(),
  }),
  "question-update": z.object({
    ...base,
    questionId: text.min(1),
    title: text,
    before: z.object({ categoryId: optionalText, difficulty: optionalText }),
    after: z.object({ categoryId: optionalText, difficulty: optionalText }),
    content: z
      .object({
        changed: z.array(z.enum(["title", "answer", "analysis", "options"])),
        before: questionText,
        after: questionText,
      })
      .optional(),
    imageAction: z.string().optional(),
    images: z.array(image).optional(),
    tags: z.array(z.object({ kind: text, value: text })).optional(),
    status: z.string().optional(),
  }),
  "question-delete": z.object({
    ...base,
    questions: z.array(
      z.object({ id: text.min(1), title: text, type: text, categoryName: z.string().optional() }),
    ),
  }),
  "paper-update": z.object({
    ...base,
    paperId: text.min(1),
    title: text,
    delete: z.boolean().optional(),
    before: z.object({
      title: text,
      timeLimit: z.number().optional(),
      totalScore: z.number().optional(),
      sections: z.array(z.object({ title: text, items: z.array(z.object({ score: z.number() })) })),
    }),
    after: z.object({
      title: text,
      description: z.string().optional(),
      timeLimit: z.number().optional(),
      totalScore: z.number().optional(),
      sections: z.array(
        z.object({
          title: text,
          description: z.string().optional(),
          items: z.array(z.object({ questionId: text.min(1), score: z.number() })),
        }),
      ),
    }),
  }),
  paper: z.object({
    ...base,
    paper: z.object({
      title: text,
      description: z.string().optional(),
      timeLimit: z.number().optional(),
      totalScore: z.number().optional(),
    }),
    sectionTitle: text,
    questions: z.array(z.object({ id: text.min(1), type: text, title: text })),
  }),
};

export type PayloadCheck = { ok: true; proposal: TypedProposal } | { ok: false; message: string };

/** The payload as its kind's apply reads it, or the first problem found, in Chinese. */
export function checkPayload(kind: StoredKind, payload: unknown): PayloadCheck {
  const result = SCHEMAS[kind].safeParse(payload);
  if (result.success)
    return { ok: true, proposal: { kind, payload: payload as PayloadOf[typeof kind] } as TypedProposal };
  const issue = result.error.issues[0];
  const path = issue?.path.map(String).join(".") ?? "";
  return { ok: false, message: `提议内容不完整或格式不对${path === "" ? "" : `（${path}）`}，无法应用。` };
}
