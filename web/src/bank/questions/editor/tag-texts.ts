// The four tag fields of the editor: one text per kind, pieces separated by commas or 、.
import { type QuestionTag, TAG_KINDS, type TagKind, tagsOf } from "@/lib/records";

export type TagTexts = Record<TagKind, string>;

/** Each kind's tags joined by a full-width comma, in the order the question holds them. */
export function tagTextsOf(question: { tags?: QuestionTag[] | null } | undefined): TagTexts {
  const texts: Record<TagKind, string[]> = { knowledge: [], source: [], year: [], exam: [] };
  for (const tag of tagsOf(question ?? {})) texts[tag.kind]?.push(tag.value);
  return {
    knowledge: texts.knowledge.join("，"),
    source: texts.source.join("，"),
    year: texts.year.join("，"),
    exam: texts.exam.join("，"),
  };
}

/**
 * The tags of the texts, kind by kind (knowledge, source, year, exam): each text split at ",", "，"
 * or "、", pieces trimmed, empty ones dropped. Duplicates stay, as the user typed them.
 */
export function tagsFromTexts(texts: TagTexts): QuestionTag[] {
  return TAG_KINDS.flatMap((kind) =>
    texts[kind]
      .split(/[,，、]/)
      .map((piece) => piece.trim())
      .filter((piece) => piece !== "")
      .map((value) => ({ kind, value })),
  );
}
