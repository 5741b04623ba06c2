// Proposals: the changes the assistant suggests to the bank, as the runtime sends them. Nothing
// here is written by the runtime; the interface applies a proposal once the user accepts it.
import type { Difficulty, QuestionType } from "./bank";

/** A question as the model writes it: plain text throughout. */
export type DraftOption = { label: string; text: string; isAnswer: boolean };
export type DraftQuestion = {
  type: string;
  title: string;
  options?: DraftOption[];
  answer?: string | null;
  analysis?: string | null;
  subQuestions?: DraftQuestion[];
};

/** A problem found in a draft; severity "error" is flagged, anything else is a hint. */
export type DraftIssue = { code: string; severity: "error" | "warning"; message: string; path?: string };

/** A candidate question a skill run produced, with where in the material it came from. */
export type SkillDraft = {
  id: string;
  question: DraftQuestion;
  issues: DraftIssue[];
  source: { documentName: string; paragraphs: [number, number]; page: number | null };
};

/** Every payload carries the runtime's proposal id and, when the model gave one, its reason. */
type ProposalBase = { id: string; reason?: string };

export type CategoryFields = {
  name: string;
  description?: string;
  parentId?: string | null;
  sortOrder?: number;
};

export type CategoryProposal = ProposalBase & {
  /** "create" for a new category; any other value changes `target`. */
  action: string;
  after: CategoryFields;
  before?: CategoryFields;
  target?: { id: string };
};

export type ProposedImage = { name?: string; dataUrl: string };

export type QuestionProposal = ProposalBase & {
  question: DraftQuestion;
  categoryId?: string;
  difficulty?: string;
  tags?: string[];
  images?: ProposedImage[];
  batchId?: string;
  source?: { conversationId: string };
};

export type QuestionTextField = "title" | "answer" | "analysis" | "options";

export type QuestionText = {
  title: string;
  answer: string;
  analysis: string;
  options: { label: string; text: string; isAnswer?: boolean }[];
};

export type QuestionUpdateProposal = ProposalBase & {
  questionId: string;
  title: string;
  before: { categoryId?: string | null; difficulty?: string | null };
  after: { categoryId?: string | null; difficulty?: string | null };
  content?: { changed: QuestionTextField[]; before: QuestionText; after: QuestionText };
  /** "remove" drops the title's images, "replace" swaps them for `images`, anything else appends. */
  imageAction?: string;
  images?: ProposedImage[];
  tags?: { kind: string; value: string }[];
  status?: string;
};

export type QuestionDeleteProposal = ProposalBase & {
  questions: { id: string; title: string; type: QuestionType; categoryName?: string }[];
};

export type PaperProposal = ProposalBase & {
  paper: { title: string; description?: string; timeLimit?: number; totalScore?: number };
  sectionTitle: string;
  questions: {
    id: string;
    type: QuestionType;
    title: string;
    categoryName?: string;
    difficulty?: Difficulty;
  }[];
};

export type PaperUpdateProposal = ProposalBase & {
  paperId: string;
  title: string;
  delete?: boolean;
  before: {
    title: string;
    timeLimit?: number;
    totalScore?: number;
    sections: { id?: string; title: string; items: { score: number }[] }[];
  };
  after: {
    title: string;
    description?: string;
    timeLimit?: number;
    totalScore?: number;
    sections: {
      id?: string;
      title: string;
      description?: string;
      items: { questionId: string; score: number }[];
    }[];
  };
};

/** The payload each proposal event type carries. */
export type ProposalPayloads = {
  "category/proposed": CategoryProposal;
  "question/proposed": QuestionProposal;
  "question/update-proposed": QuestionUpdateProposal;
  "question/delete-proposed": QuestionDeleteProposal;
  "paper/proposed": PaperProposal;
  "paper/update-proposed": PaperUpdateProposal;
};

export type ProposalEventType = keyof ProposalPayloads;
