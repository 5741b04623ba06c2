// What a successful apply records so the user can take it back, and the stamp that tells whether the
// bank object was changed by someone else since: its revision, or from a server without revisions
// (and in undos recorded before them) its `updatedAt`.
import type { QuestionWriteInput } from "@/lib/records";

export type QuestionSnapshot = QuestionWriteInput;

export type UndoAction = (
  | { kind: "delete-question"; questionId: string }
  | { kind: "restore-question"; questionId: string; question: QuestionSnapshot }
  | { kind: "restore-questions"; questions: QuestionSnapshot[] }
  | { kind: "delete-paper"; paperId: string }
  | { kind: "delete-category"; categoryId: string }
) & {
  /** The object's revision right after the apply; an undo refuses when it differs. */
  revision?: number;
  /** The object's `updatedAt` right after the apply; compared only when there is no revision. */
  updatedAt?: string;
};

export function isUndoAction(value: unknown): value is UndoAction {
  if (typeof value !== "object" || value === null) return false;
  const kind = (value as { kind?: unknown }).kind;
  return (
    kind === "delete-question" ||
    kind === "restore-question" ||
    kind === "restore-questions" ||
    kind === "delete-paper" ||
    kind === "delete-category"
  );
}
