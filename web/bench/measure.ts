// Repeats a piece of work and prints one line of figures: median, p95, min and max over the runs.
// Figures only; nothing here asserts a duration.

export type Figures = { median: number; p95: number; min: number; max: number; runs: number };

/** The value at quantile q (0..1) of sorted values, nearest rank. */
function quantile(sorted: readonly number[], q: number): number {
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[index] ?? Number.NaN;
}

export function figuresOf(samples: readonly number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  return {
    median: quantile(sorted, 0.5),
    p95: quantile(sorted, 0.95),
    min: sorted[0] ?? Number.NaN,
    max: sorted.at(-1) ?? Number.NaN,
    runs: sorted.length,
  };
}

const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 1)} ms`;

export function figureLine(name: string, figures: Figures): string {
  return `${name}: median ${ms(figures.median)}, p95 ${ms(figures.p95)}, min ${ms(figures.min)}, max ${ms(figures.max)} over ${figures.runs} runs`;
}

/**
 * Runs `work` `warmup` times unmeasured (the JIT and caches settle), then `runs` times measured,
 * prints the line and answers the figures. `check` sees the last result, so a bench that measures
 * the wrong thing (an empty parse, a missing picture) stops instead of printing a flattering figure.
 */
export async function measure<T>(
  name: string,
  options: { runs: number; warmup?: number },
  work: () => T | Promise<T>,
  check?: (result: T) => void,
): Promise<Figures> {
  let result: T | undefined;
  for (let i = 0; i < (options.warmup ?? 2); i++) result = await work();
  const samples: number[] = [];
  for (let i = 0; i < options.runs; i++) {
    const started = performance.now();
    result = await work();
    samples.push(performance.now() - started);
  }
  if (check && result !== undefined) check(result);
  const figures = figuresOf(samples);
  console.log(figureLine(name, figures));
  return figures;
}
