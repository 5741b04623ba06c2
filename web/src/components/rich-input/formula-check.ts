// Whether a TeX source typesets, and why not in words a teacher reads: KaTeX's parse errors are
// English and point at characters with combining underlines.
import katex from "katex";

const TRANSLATIONS: [RegExp, (...parts: string[]) => string][] = [
  [/^Undefined control sequence: (.+)$/, (name) => `未知的命令 ${name}`],
  [/^Expected '(.+)', got 'EOF'$/, (token) => `缺少 ${token}`],
  [/^Unexpected end of input in a macro argument, expected '(.+)'$/, (token) => `缺少 ${token}`],
  [/^Expected 'EOF', got '(.+)'$/, (token) => `多余的 ${token}`],
  [/^Expected group after '(.+)'$/, (token) => `${token} 后面缺少内容`],
  [/^Expected group as argument to '(.+)'$/, (name) => `${name} 缺少参数`],
  [/^Expected & or \\\\ or \\cr or \\end$/, () => "环境缺少 \\end"],
  [/^Can't use function '(.+)' in math mode$/, (name) => `公式里不能使用 ${name}`],
  [/^Double superscript$/, () => "连续两个上标，请用花括号分组"],
  [/^Double subscript$/, () => "连续两个下标，请用花括号分组"],
];

/** KaTeX's parse message in Chinese, with the 1-based character where it happened when known. */
export function formulaErrorText(rawMessage: string, position?: number): string {
  const found = TRANSLATIONS.find(([pattern]) => pattern.test(rawMessage));
  const text = found ? found[1](...(rawMessage.match(found[0]) ?? []).slice(1)) : rawMessage;
  const where = position === undefined ? "" : `（第 ${position + 1} 个字符）`;
  return `公式有误：${text}${where}`;
}

export type Typeset = { html: string; error: null } | { html: null; error: string };

// One typesetting per source and style: the editor's views, the previews and the check before
// saving all ask for the same formulas again and again.
const CACHE_LIMIT = 2000;
const typesetCache = new Map<string, Typeset>();

function typesetUncached(latex: string, display: boolean): Typeset {
  try {
    const html = katex.renderToString(latex, {
      displayMode: display,
      throwOnError: true,
      strict: "ignore",
      output: "htmlAndMathml",
    });
    return { html, error: null };
  } catch (error) {
    if (error instanceof katex.ParseError) {
      const { rawMessage, position } = error as katex.ParseError & { rawMessage?: string };
      return {
        html: null,
        error: formulaErrorText(
          rawMessage ?? error.message,
          typeof position === "number" ? position : undefined,
        ),
      };
    }
    return { html: null, error: formulaErrorText(error instanceof Error ? error.message : String(error)) };
  }
}

/** A TeX source typeset by KaTeX (HTML with MathML), or why it cannot be, as "公式有误：…". */
export function typesetFormula(latex: string, display = true): Typeset {
  const key = `${display ? "D" : "I"}${latex}`;
  const known = typesetCache.get(key);
  if (known) return known;
  const result = typesetUncached(latex, display);
  if (typesetCache.size >= CACHE_LIMIT) {
    const oldest = typesetCache.keys().next().value;
    if (oldest !== undefined) typesetCache.delete(oldest);
  }
  typesetCache.set(key, result);
  return result;
}

/** Whether a typesetting of this source is at hand already. */
export function isTypeset(latex: string, display: boolean): boolean {
  return typesetCache.has(`${display ? "D" : "I"}${latex}`);
}

/** Why a TeX source cannot be typeset, as "公式有误：…", or null when it can. */
export function checkFormula(latex: string, display = true): string | null {
  return typesetFormula(latex, display).error;
}

export type BrokenFormula = { latex: string; error: string };

/** Every formula in the given documents that does not typeset, in document order. */
export function brokenFormulas(values: readonly unknown[]): BrokenFormula[] {
  const found: BrokenFormula[] = [];
  const visit = (value: unknown): void => {
    if (Array.isArray(value)) {
      for (const entry of value) visit(entry);
      return;
    }
    if (typeof value !== "object" || value === null) return;
    const node = value as { type?: unknown; attrs?: { latex?: unknown } };
    if ((node.type === "math" || node.type === "mathInline") && typeof node.attrs?.latex === "string") {
      const latex = node.attrs.latex;
      const error = latex.trim() === "" ? null : checkFormula(latex, node.type === "math");
      if (error !== null) found.push({ latex, error });
      return;
    }
    for (const entry of Object.values(value)) visit(entry);
  };
  visit(values);
  return found;
}
