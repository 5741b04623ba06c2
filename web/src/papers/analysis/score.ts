// Scores are summed in hundredths of a point, so halves and quarters add up exactly.

export function toHundredths(score: number): number {
  return Math.round(score * 100);
}

export function fromHundredths(hundredths: number): number {
  return hundredths / 100;
}

/** Sums scores without the drift of binary fractions (0.1 + 0.2 is 0.3 here). */
export function sumScores(scores: Iterable<number>): number {
  let total = 0;
  for (const score of scores) total += toHundredths(score);
  return fromHundredths(total);
}

/** A score as a teacher writes it: "12", "2.5", "0.25"; never "2.50". */
export function scoreText(score: number): string {
  return String(Math.round(score * 100) / 100);
}
