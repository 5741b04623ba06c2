// One line of figures for repeated measurements: median, p95, min and max. Figures only; nothing
// here asserts a duration.

/** The value at quantile q (0..1) of sorted values, nearest rank. */
function quantile(sorted: readonly number[], q: number): number {
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[index] ?? Number.NaN;
}

const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 1)} ms`;

export function figureLine(name: string, samples: readonly number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  const [min = Number.NaN, max = Number.NaN] = [sorted[0], sorted.at(-1)];
  return `${name}: median ${ms(quantile(sorted, 0.5))}, p95 ${ms(quantile(sorted, 0.95))}, min ${ms(min)}, max ${ms(max)} over ${sorted.length} runs`;
}
