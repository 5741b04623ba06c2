// Where the bank's question editor goes inside the question edit dialog.
import type { Category, Question } from "@/lib/records";

export type QuestionEditorSlotProps = {
  categories: Category[];
  question?: Question;
  onCancel?: () => void;
  onSuccess?: (id: string) => void;
};

// TODO: render the bank's lazily loaded QuestionEditor here once the bank exports it.
export function QuestionEditorSlot(_props: QuestionEditorSlotProps) {
  return null;
}
