// The differences between two texts for a side-by-side view: each side as runs of characters, a run
// marked changed where the other side does not have it. Character by character (Chinese has no spaces
// to split words at), over the longest common subsequence; pure and never fails.

export type DiffRun = { text: string; changed: boolean };
export type TextDiff = { left: DiffRun[]; right: DiffRun[] };

/** Beyond this many cells the middle is compared as one changed run (the texts are stems, not books). */
const MAX_CELLS = 1_000_000;

function push(runs: DiffRun[], text: string, changed: boolean): void {
  if (text === "") return;
  const last = runs[runs.length - 1];
  if (last !== undefined && last.changed === changed) last.text += text;
  else runs.push({ text, changed });
}

/** Which characters of `a` and `b` (code points) lie on one longest common subsequence. */
function commonMarks(a: readonly string[], b: readonly string[]): [boolean[], boolean[]] {
  const n = a.length;
  const m = b.length;
  const width = m + 1;
  // lengths[i * width + j]: the longest common subsequence of a[i..] and b[j..].
  const lengths = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      lengths[i * width + j] =
        a[i] === b[j]
          ? (lengths[(i + 1) * width + j + 1] ?? 0) + 1
          : Math.max(lengths[(i + 1) * width + j] ?? 0, lengths[i * width + j + 1] ?? 0);
    }
  }
  const inA = new Array<boolean>(n).fill(false);
  const inB = new Array<boolean>(m).fill(false);
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) {
      inA[i] = true;
      inB[j] = true;
      i += 1;
      j += 1;
    } else if ((lengths[(i + 1) * width + j] ?? 0) >= (lengths[i * width + j + 1] ?? 0)) i += 1;
    else j += 1;
  }
  return [inA, inB];
}

function runsOf(chars: readonly string[], common: readonly boolean[]): DiffRun[] {
  const runs: DiffRun[] = [];
  chars.forEach((char, index) => {
    push(runs, char, !common[index]);
  });
  return runs;
}

export function diffTexts(left: string, right: string): TextDiff {
  const a = Array.from(left);
  const b = Array.from(right);
  // The common start and end need no table.
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let end = 0;
  while (
    end < a.length - start &&
    end < b.length - start &&
    a[a.length - 1 - end] === b[b.length - 1 - end]
  ) {
    end += 1;
  }
  const midA = a.slice(start, a.length - end);
  const midB = b.slice(start, b.length - end);
  const [commonA, commonB] =
    midA.length * midB.length <= MAX_CELLS
      ? commonMarks(midA, midB)
      : [midA.map(() => false), midB.map(() => false)];
  const side = (chars: string[], mid: string[], common: boolean[]): DiffRun[] => {
    const runs: DiffRun[] = [];
    push(runs, chars.slice(0, start).join(""), false);
    for (const run of runsOf(mid, common)) push(runs, run.text, run.changed);
    push(runs, chars.slice(chars.length - end).join(""), false);
    return runs;
  };
  return { left: side(a, midA, commonA), right: side(b, midB, commonB) };
}
