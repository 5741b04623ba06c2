// Word's automatic numbering as the text a reader sees ("1." "（1）" "A." "一、"), written the way
// the structured-text grammar reads it: full-width parentheses and full stops become their ASCII
// forms, so a numbered list of questions, options or sub-questions parses as typed ones do.
import { child, childValue, elements, type XmlElement } from "./xml";

type Level = { start: number; format: string; text: string; restartAfter: number | null };
type Definition = Map<number, Level>;

export type NumberingDefinitions = {
  /** numId to its levels, with the instance's overrides applied. */
  levels: Map<string, Definition>;
  /** numId to the abstract definition it shares counters with. */
  abstractOf: Map<string, string>;
};

function readLevel(lvl: XmlElement): Level {
  const restart = childValue(lvl, "w:lvlRestart");
  return {
    start: Number(childValue(lvl, "w:start") ?? "1") || 0,
    format: childValue(lvl, "w:numFmt") ?? "decimal",
    text: childValue(lvl, "w:lvlText") ?? "",
    restartAfter: restart === undefined ? null : Number(restart),
  };
}

function readLevels(node: XmlElement): Definition {
  const levels: Definition = new Map();
  for (const lvl of elements(node).filter((e) => e.name === "w:lvl"))
    levels.set(Number(lvl.attrs["w:ilvl"] ?? "0"), readLevel(lvl));
  return levels;
}

export function readNumbering(root: XmlElement | null): NumberingDefinitions {
  const definitions: NumberingDefinitions = { levels: new Map(), abstractOf: new Map() };
  if (!root) return definitions;
  const abstracts = new Map<string, Definition>();
  for (const node of elements(root).filter((e) => e.name === "w:abstractNum"))
    abstracts.set(node.attrs["w:abstractNumId"] ?? "", readLevels(node));
  for (const num of elements(root).filter((e) => e.name === "w:num")) {
    const id = num.attrs["w:numId"] ?? "";
    const abstractId = childValue(num, "w:abstractNumId") ?? "";
    const levels: Definition = new Map(abstracts.get(abstractId) ?? []);
    for (const override of elements(num).filter((e) => e.name === "w:lvlOverride")) {
      const ilvl = Number(override.attrs["w:ilvl"] ?? "0");
      const redefined = child(override, "w:lvl");
      const start = childValue(override, "w:startOverride");
      const level = redefined ? readLevel(redefined) : levels.get(ilvl);
      if (level) levels.set(ilvl, start === undefined ? level : { ...level, start: Number(start) });
    }
    definitions.levels.set(id, levels);
    definitions.abstractOf.set(id, `${abstractId}:${id}`);
  }
  return definitions;
}

const CHINESE_DIGITS = ["零", "一", "二", "三", "四", "五", "六", "七", "八", "九"];

function chineseCounting(n: number): string {
  if (n <= 0) return String(n);
  if (n < 10) return CHINESE_DIGITS[n] as string;
  if (n < 20) return `十${n % 10 === 0 ? "" : CHINESE_DIGITS[n % 10]}`;
  if (n < 100) return `${CHINESE_DIGITS[Math.floor(n / 10)]}十${n % 10 === 0 ? "" : CHINESE_DIGITS[n % 10]}`;
  return String(n);
}

function letters(n: number, upper: boolean): string {
  let out = "";
  let rest = n;
  while (rest > 0) {
    rest -= 1;
    out = String.fromCharCode((upper ? 65 : 97) + (rest % 26)) + out;
    rest = Math.floor(rest / 26);
  }
  return out;
}

function roman(n: number): string {
  // biome-ignore format: a table reads better in rows
  const table: [number, string][] = [
    [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
    [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
  ];
  let out = "";
  let rest = n;
  for (const [value, glyph] of table) {
    while (rest >= value) {
      out += glyph;
      rest -= value;
    }
  }
  return out;
}

/** One counter in the level's number format. */
export function formatNumber(n: number, format: string): string {
  switch (format) {
    case "upperLetter":
      return letters(n, true);
    case "lowerLetter":
      return letters(n, false);
    case "upperRoman":
      return roman(n);
    case "lowerRoman":
      return roman(n).toLowerCase();
    case "chineseCounting":
    case "chineseCountingThousand":
    case "chineseLegalSimplified":
    case "ideographTraditional":
    case "japaneseCounting":
    case "taiwaneseCounting":
      return chineseCounting(n);
    case "decimalEnclosedCircle":
    case "decimalEnclosedCircleChinese":
      return n >= 1 && n <= 20 ? String.fromCodePoint(0x2460 + n - 1) : String(n);
    case "none":
      return "";
    default:
      return String(n);
  }
}

/** A number's label written as the grammar reads it: ASCII parentheses and full stops. */
export function grammarLabel(label: string): string {
  return label.replace(/（/g, "(").replace(/）/g, ")").replace(/．/g, ".");
}

/** Counts the numbered paragraphs of one document in order and answers each one's label. */
export class NumberingCounter {
  private readonly counters = new Map<string, number[]>();

  constructor(private readonly definitions: NumberingDefinitions) {}

  /** The label of the next paragraph numbered (numId, ilvl), or null when it shows none. */
  next(numId: string, ilvl: number): string | null {
    const levels = this.definitions.levels.get(numId);
    const level = levels?.get(ilvl);
    if (!levels || !level || numId === "0") return null;
    const key = this.definitions.abstractOf.get(numId) ?? numId;
    const counts = this.counters.get(key) ?? [];
    for (let i = 0; i < ilvl; i += 1)
      if (counts[i] === undefined) counts[i] = (levels.get(i)?.start ?? 1) - 1;
    counts[ilvl] = counts[ilvl] === undefined ? level.start : (counts[ilvl] as number) + 1;
    // A deeper level starts again after each paragraph of a shallower one.
    counts.length = ilvl + 1;
    this.counters.set(key, counts);
    if (level.format === "bullet") return "•";
    const text = level.text.replace(/%([1-9])/g, (_, digit: string) => {
      const at = Number(digit) - 1;
      const format = at === ilvl ? level.format : (levels.get(at)?.format ?? "decimal");
      return formatNumber(counts[at] ?? levels.get(at)?.start ?? 1, format);
    });
    return text === "" ? null : grammarLabel(text);
  }
}
