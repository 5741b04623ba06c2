// A question as structured text describes it: the shape the parser gives and the serialiser takes.
import type { JSONContent, QuestionType } from "@/lib/records";

export type StructuredOption = {
  /** "A" to "E" from the text; the editor relabels in order. */
  label: string;
  value: JSONContent | null;
  isAnswer: boolean;
};

export type StructuredQuestion = {
  type: QuestionType;
  title: JSONContent | null;
  /** In order of appearance; null for a part stored without an option list. */
  options: StructuredOption[] | null;
  answer: JSONContent | null;
  analysis: JSONContent | null;
  /** The parts of a composite question; absent or empty otherwise. */
  subQuestions?: StructuredQuestion[];
};
