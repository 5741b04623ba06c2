// The field-by-field comparison shown when a save met a colleague's newer version: each field as one
// readable text per side, and whether the two differ. Texts are what the user reads (formulas as TeX,
// pictures as "[图片]"), so a difference marked is one the user can see.
import {
  type Category,
  contentToDisplayLine,
  DIFFICULTY_LABELS,
  isDifficulty,
  optionIsAnswer,
  optionsOf,
  optionValue,
  type Question,
  type QuestionOption,
  type QuestionTag,
  TAG_KIND_LABELS,
  TAG_KINDS,
  tagsOf,
} from "@/lib/records";

export type ComparedField = "title" | "options" | "answer" | "analysis" | "tags" | "category" | "difficulty";

export type FieldComparison = {
  field: ComparedField;
  label: string;
  mine: string;
  theirs: string;
  differs: boolean;
};

/** The compared part of a question, as the editor would write it or as the server holds it. */
export type ComparableQuestion = Pick<Question, "title" | "answer" | "analysis"> & {
  options?: QuestionOption[] | null;
  tags?: QuestionTag[] | null;
  categoryId?: string | null;
  difficulty?: string;
};

const LABELS: Record<ComparedField, string> = {
  title: "题干",
  options: "选项",
  answer: "答案",
  analysis: "解析",
  tags: "标签",
  category: "分类",
  difficulty: "难度",
};

/** Shown for a field with nothing in it, so an empty side is visibly empty. */
export const EMPTY_FIELD = "（空）";

function optionsText(question: ComparableQuestion): string {
  return optionsOf(question)
    .map((option) => {
      const mark = optionIsAnswer(option) ? "（正确）" : "";
      return `${option.label}. ${contentToDisplayLine(optionValue(option))}${mark}`;
    })
    .join("\n");
}

/** Kind by kind in a fixed order, values in the order held: reordering within a kind is a change. */
function tagsText(question: ComparableQuestion): string {
  const tags = tagsOf(question);
  return TAG_KINDS.flatMap((kind) => {
    const values = tags.filter((tag) => tag.kind === kind).map((tag) => tag.value);
    return values.length > 0 ? [`${TAG_KIND_LABELS[kind]}：${values.join("，")}`] : [];
  }).join("\n");
}

function categoryText(question: ComparableQuestion, categories: readonly Category[]): string {
  const id = question.categoryId ?? null;
  if (id === null || id === "") return "无分类";
  return categories.find((category) => category.id === id)?.name ?? `未知分类（${id}）`;
}

function difficultyText(question: ComparableQuestion): string {
  return isDifficulty(question.difficulty) ? DIFFICULTY_LABELS[question.difficulty] : "";
}

function fieldText(
  field: ComparedField,
  question: ComparableQuestion,
  categories: readonly Category[],
): string {
  switch (field) {
    case "title":
    case "answer":
    case "analysis":
      return contentToDisplayLine(question[field]);
    case "options":
      return optionsText(question);
    case "tags":
      return tagsText(question);
    case "category":
      return categoryText(question, categories);
    case "difficulty":
      return difficultyText(question);
  }
}

const FIELDS: readonly ComparedField[] = [
  "title",
  "options",
  "answer",
  "analysis",
  "tags",
  "category",
  "difficulty",
];

/** Every compared field in reading order, `differs` set where the two texts are not the same. */
export function compareQuestionFields(
  mine: ComparableQuestion,
  theirs: ComparableQuestion,
  categories: readonly Category[],
): FieldComparison[] {
  return FIELDS.map((field) => {
    const mineText = fieldText(field, mine, categories);
    const theirText = fieldText(field, theirs, categories);
    return {
      field,
      label: LABELS[field],
      mine: mineText === "" ? EMPTY_FIELD : mineText,
      theirs: theirText === "" ? EMPTY_FIELD : theirText,
      differs: mineText !== theirText,
    };
  });
}
