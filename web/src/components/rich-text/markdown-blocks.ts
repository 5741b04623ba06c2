// Splitting a growing Markdown text into top-level blocks, so a streaming reply re-parses only its
// last block on each new piece instead of the whole text. A split is made only where it cannot change
// what the blocks mean: at a blank line outside a fenced code block, before a line that starts a new
// paragraph-level block (not indented, not a list item continuing a list).

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const CONTINUES_BLOCK = /^(\s|[-*+] |\d{1,9}[.)] |$)/;

export function splitMarkdownBlocks(text: string): string[] {
  const lines = text.split("\n");
  const blocks: string[] = [];
  let current: string[] = [];
  let fence: string | null = null;
  let sawBlank = false;
  for (const line of lines) {
    if (fence === null && sawBlank && current.length > 0 && !CONTINUES_BLOCK.test(line)) {
      blocks.push(current.join("\n").replace(/\n+$/, ""));
      current = [];
    }
    const opener = FENCE.exec(line)?.[1];
    if (opener !== undefined) {
      if (fence === null) fence = opener[0] ?? null;
      else if (opener[0] === fence) fence = null;
    }
    sawBlank = fence === null && line.trim() === "";
    current.push(line);
  }
  if (current.length > 0) blocks.push(current.join("\n"));
  return blocks;
}
