// Scores as papers print them: a section heading's "（每题5分，共15分）" or "（共15分）", a question's own
// "（本题15分）" or "（15分）" at the start or the end of its first line. Pure; it never fails: a line
// without a score gives none.
import type { JSONContent } from "@/lib/records";
import { firstText, stripMarker } from "@/lib/structured-text";

const NUMBER = String.raw`(\d+(?:\.\d+)?)`;
const EACH = new RegExp(String.raw`每\s*(?:小|道)?\s*题\s*${NUMBER}\s*分`);
const TOTAL = new RegExp(String.raw`共\s*${NUMBER}\s*分`);
/** "（15分）" "(本题 15 分)" "（本小题满分12分）" */
const OWN = String.raw`[（(]\s*(?:本\s*(?:小|大)?\s*题\s*)?(?:满分\s*)?(?:为\s*)?${NUMBER}\s*分\s*[)）]`;
const OWN_AT_START = new RegExp(String.raw`^\s*${OWN}\s*`);
const OWN_AT_END = new RegExp(String.raw`\s*${OWN}\s*$`);

export type HeadingScores = { each: number | null; total: number | null };

export function headingScores(title: string): HeadingScores {
  const each = EACH.exec(title)?.[1];
  const total = TOTAL.exec(title)?.[1];
  return {
    each: each === undefined ? null : Number(each),
    total: total === undefined ? null : Number(total),
  };
}

/** The last text node on the path of last children, as a path of indexes; null when there is none. */
function lastTextPath(block: JSONContent): number[] | null {
  const children = block.content ?? [];
  const index = children.length - 1;
  const last = children[index];
  if (last === undefined) return null;
  if (last.type === "text") return typeof last.text === "string" ? [index] : null;
  const inner = lastTextPath(last);
  return inner === null ? null : [index, ...inner];
}

/** The block without a question's own score at its start or end, and that score. */
export function takeOwnScore(block: JSONContent): { block: JSONContent; score: number | null } {
  const start = OWN_AT_START.exec(firstText(block));
  if (start !== null) return { block: stripMarker(block, OWN_AT_START), score: Number(start[1]) };
  const path = lastTextPath(block);
  if (path === null) return { block, score: null };
  const copy = structuredClone(block);
  let parent: JSONContent = copy;
  for (const index of path.slice(0, -1)) parent = parent.content?.[index] as JSONContent;
  const at = path.at(-1) as number;
  const node = parent.content?.[at] as JSONContent;
  const end = OWN_AT_END.exec(node.text ?? "");
  if (end === null) return { block, score: null };
  const rest = (node.text ?? "").slice(0, end.index);
  if (rest !== "") node.text = rest;
  else parent.content = parent.content?.filter((_, i) => i !== at);
  return { block: copy, score: Number(end[1]) };
}

/**
 * The section's scores, in order: a question's own score first, then the heading's score for each
 * question, else the heading's total shared by the questions without a score of their own (only
 * when it shares into whole or half points, as papers score).
 */
export function sectionScores(own: readonly (number | null)[], heading: HeadingScores): (number | null)[] {
  if (heading.each !== null) return own.map((score) => score ?? heading.each);
  if (heading.total === null) return [...own];
  const unscored = own.filter((score) => score === null).length;
  const rest = heading.total - own.reduce<number>((sum, score) => sum + (score ?? 0), 0);
  const share = unscored > 0 && rest > 0 ? rest / unscored : null;
  const fits = share !== null && Number.isInteger(share * 2);
  return own.map((score) => score ?? (fits ? share : null));
}
