// The lines of a pasted paper as the paper grammar reads them: a numbered list is the numbered lines
// it shows ("1." "2." at the top, "(1)" "(2)" inside a question), and options printed side by side
// ("A. 3　　B. -3　　C. ±3　　D. 9") are one option per line. Pure; it never fails: what it does not
// recognise is left as it was.
import type { JSONContent } from "@/lib/records";
import { firstText, optionLabelOf, prefixBlocks } from "@/lib/structured-text";

const LIST_TYPES: ReadonlySet<string> = new Set(["orderedList", "bulletList"]);

/** Lists become their items' blocks, each ordered item's first line led by the number it shows. */
export function listsAsLines(blocks: readonly JSONContent[], depth = 0): JSONContent[] {
  return blocks.flatMap((block) => {
    if (typeof block.type !== "string" || !LIST_TYPES.has(block.type)) return [block];
    const start = Number(block.attrs?.start ?? 1);
    const first = Number.isInteger(start) && start > 0 ? start : 1;
    return (block.content ?? []).flatMap((item, index) => {
      const inner = listsAsLines(item.content ?? [], depth + 1);
      if (block.type !== "orderedList") return inner;
      const number = first + index;
      return prefixBlocks(inner, depth === 0 ? `${number}. ` : `(${number}) `);
    });
  });
}

const NEXT_LETTER: Readonly<Record<string, string>> = { A: "B", B: "C", C: "D", D: "E" };

/** A later option's letter: after white space, followed by one of the option separators. */
function laterOption(letter: string): RegExp {
  return new RegExp(`(?<=\\s)${letter}(?=[.:、。])`);
}

/** The option lines of one block: split where the next letter in turn follows white space. */
function optionLines(block: JSONContent): JSONContent[] {
  const label = optionLabelOf(firstText(block));
  if (block.type !== "paragraph" || label === null) return [block];
  let expected = NEXT_LETTER[label];
  const lines: JSONContent[][] = [[]];
  for (const node of block.content ?? []) {
    if (node.type !== "text" || typeof node.text !== "string") {
      lines.at(-1)?.push(node);
      continue;
    }
    let rest = node.text;
    for (;;) {
      const at = expected === undefined ? null : laterOption(expected).exec(rest);
      if (at === null || expected === undefined) break;
      const before = rest.slice(0, at.index).trimEnd();
      if (before !== "") lines.at(-1)?.push({ ...node, text: before });
      lines.push([]);
      rest = rest.slice(at.index);
      expected = NEXT_LETTER[expected];
    }
    if (rest !== "") lines.at(-1)?.push({ ...node, text: rest });
  }
  if (lines.length === 1) return [block];
  return lines.map((content) => (content.length > 0 ? { ...block, content } : { type: block.type }));
}

/** Options printed side by side, one per line. */
export function optionsOnOwnLines(blocks: readonly JSONContent[]): JSONContent[] {
  return blocks.flatMap(optionLines);
}
