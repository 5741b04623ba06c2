// Word's equations (Office Math, OMML) as LaTeX for the formula nodes. Written here rather than
// through omml2mathml + mathml-to-latex: omml2mathml builds its output with the page's `document`,
// which a worker does not have, and going through MathML would only add a step. Each OMML structure
// maps to its LaTeX form; braces are written only where a group needs them, so a formula exported
// from LaTeX reads back as the LaTeX it came from. An unknown structure fails the whole formula.
import { child, childValue, elements, textContent, type XmlElement } from "./xml";

export class OmmlError extends Error {}

// biome-ignore format: a table reads better in rows
const SYMBOLS: Record<string, string> = {
  α: "\\alpha", β: "\\beta", γ: "\\gamma", δ: "\\delta", ε: "\\varepsilon", ϵ: "\\epsilon", ζ: "\\zeta",
  η: "\\eta", θ: "\\theta", ϑ: "\\vartheta", ι: "\\iota", κ: "\\kappa", λ: "\\lambda", μ: "\\mu", ν: "\\nu",
  ξ: "\\xi", π: "\\pi", ρ: "\\rho", σ: "\\sigma", ς: "\\varsigma", τ: "\\tau", υ: "\\upsilon", φ: "\\varphi",
  ϕ: "\\phi", χ: "\\chi", ψ: "\\psi", ω: "\\omega", Γ: "\\Gamma", Δ: "\\Delta", Θ: "\\Theta", Λ: "\\Lambda",
  Ξ: "\\Xi", Π: "\\Pi", Σ: "\\Sigma", Υ: "\\Upsilon", Φ: "\\Phi", Ψ: "\\Psi", Ω: "\\Omega",
  "≤": "\\le", "≥": "\\ge", "⩽": "\\leqslant", "⩾": "\\geqslant", "≠": "\\ne", "≈": "\\approx", "≡": "\\equiv",
  "∼": "\\sim", "≅": "\\cong", "∝": "\\propto", "×": "\\times", "÷": "\\div", "±": "\\pm", "∓": "\\mp",
  "·": "\\cdot", "⋅": "\\cdot", "∘": "\\circ", "°": "^{\\circ}", "∞": "\\infty", "∈": "\\in", "∉": "\\notin",
  "∋": "\\ni", "⊂": "\\subset", "⊃": "\\supset", "⊆": "\\subseteq", "⊇": "\\supseteq", "⫋": "\\subsetneqq",
  "⊊": "\\subsetneq", "∪": "\\cup", "∩": "\\cap", "∅": "\\varnothing", "∀": "\\forall", "∃": "\\exists",
  "¬": "\\neg", "∧": "\\wedge", "∨": "\\vee", "→": "\\to", "←": "\\leftarrow", "↔": "\\leftrightarrow",
  "⇒": "\\Rightarrow", "⇐": "\\Leftarrow", "⇔": "\\Leftrightarrow", "↑": "\\uparrow", "↓": "\\downarrow",
  "∠": "\\angle", "△": "\\triangle", "⊥": "\\perp", "∥": "\\parallel", "∴": "\\therefore",
  "∵": "\\because", "∂": "\\partial", "∇": "\\nabla", "…": "\\ldots", "⋯": "\\cdots", "⋮": "\\vdots",
  "⋱": "\\ddots", "ℝ": "\\mathbb{R}", "ℕ": "\\mathbb{N}", "ℤ": "\\mathbb{Z}", "ℚ": "\\mathbb{Q}",
  "ℂ": "\\mathbb{C}", "′": "'", "″": "''", "−": "-", "∗": "*", "⊙": "\\odot", "⊕": "\\oplus",
  "√": "\\surd", "ℓ": "\\ell", "ħ": "\\hbar", "⟨": "\\langle", "⟩": "\\rangle", "∑": "\\sum",
  "∏": "\\prod", "∫": "\\int", "∮": "\\oint", "{": "\\{", "}": "\\}", "#": "\\#", "%": "\\%", "&": "\\&",
  $: "\\$", _: "\\_", "\\": "\\backslash", "~": "\\sim", "^": "\\hat{}", "⁡": "", "​": "", "⁢": "", "⁣": ",",
};

// biome-ignore format: a table reads better in rows
const FUNCTIONS = new Set([
  "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "log",
  "ln", "lg", "exp", "lim", "max", "min", "sup", "inf", "det", "gcd", "deg", "dim", "ker", "arg",
]);

// biome-ignore format: a table reads better in rows
const NARY: Record<string, string> = {
  "∑": "\\sum", "∏": "\\prod", "∐": "\\coprod", "∫": "\\int", "∬": "\\iint", "∭": "\\iiint", "∮": "\\oint",
  "⋃": "\\bigcup", "⋂": "\\bigcap", "⋁": "\\bigvee", "⋀": "\\bigwedge", "⨁": "\\bigoplus",
};

// biome-ignore format: a table reads better in rows
const ACCENTS: Record<string, string> = {
  "\u0302": "\\hat", "\u0303": "\\tilde", "\u0304": "\\bar", "\u0305": "\\overline", "\u0307": "\\dot",
  "\u0308": "\\ddot", "\u030C": "\\check", "\u0301": "\\acute", "\u0300": "\\grave", "\u0306": "\\breve",
  "\u20D7": "\\vec", "\u20D6": "\\overleftarrow", "\u20E1": "\\overleftrightarrow", "→": "\\vec",
  "^": "\\hat", "~": "\\tilde", "¯": "\\bar",
};

// biome-ignore format: a table reads better in rows
const FENCES: Record<string, string> = {
  "(": "(", ")": ")", "[": "[", "]": "]", "{": "\\{", "}": "\\}", "|": "|", "‖": "\\|", "⟨": "\\langle",
  "⟩": "\\rangle", "〈": "\\langle", "〉": "\\rangle", "⌊": "\\lfloor", "⌋": "\\rfloor", "⌈": "\\lceil",
  "⌉": "\\rceil", "": ".",
};

/**
 * Joins LaTeX pieces, with a space where a command word would run into a letter, and where a
 * digit or a one-character script would seem to run on ("\\le 0", "x^n i").
 */
export function joinLatex(pieces: readonly string[]): string {
  let out = "";
  for (const piece of pieces) {
    if (piece === "") continue;
    const afterWord = /\\[a-zA-Z]+$/.test(out) && /^[a-zA-Z0-9]/.test(piece);
    const afterScript = /[_^][a-zA-Z0-9]$/.test(out) && /^[a-zA-Z0-9]/.test(piece);
    if (afterWord || afterScript) out += " ";
    out += piece;
  }
  return out;
}

/** LaTeX with white space only where it separates a command word from a letter. */
export function normalizeLatexSpaces(latex: string): string {
  return latex
    .trim()
    .replace(/\s+/g, " ")
    .replace(/(?<!\\[a-zA-Z]+) | (?![a-zA-Z])/g, "");
}

/** A group as a script or argument: braces unless it is one character or one command. */
function group(latex: string): string {
  if (/^(?:[a-zA-Z0-9]|\\[a-zA-Z]+|\\.)$/.test(latex)) return latex;
  return `{${latex}}`;
}

function onOff(node: XmlElement | undefined, name: string): boolean {
  const element = child(node, name);
  if (!element) return false;
  const value = element.attrs["m:val"];
  return value === undefined || value === "1" || value === "on" || value === "true";
}

function prop(node: XmlElement, properties: string, name: string): string | undefined {
  return childValue(child(node, properties), name, "m:val");
}

/** The text of a run as LaTeX: symbols as commands, function names as operators, Chinese as \text. */
function runLatex(run: XmlElement): string {
  const text = elements(run)
    .filter((e) => e.name === "m:t" || e.name === "w:t")
    .map(textContent)
    .join("");
  const rPr = child(run, "m:rPr");
  const plain = onOff(rPr, "m:nor");
  if (plain && text.trim() !== "") return `\\text{${text}}`;
  const pieces: string[] = [];
  let at = 0;
  while (at < text.length) {
    const rest = text.slice(at);
    const word = /^[a-zA-Z]+/.exec(rest)?.[0];
    const fn = word !== undefined && FUNCTIONS.has(word) ? word : undefined;
    if (fn) {
      pieces.push(`\\${fn}`);
      at += fn.length;
      continue;
    }
    const cjk = /^[\u2E80-\u9FFF\uF900-\uFAFF\uFF00-\uFFEF\u3000-\u303F]+/.exec(rest)?.[0];
    if (cjk) {
      pieces.push(`\\text{${cjk}}`);
      at += cjk.length;
      continue;
    }
    const c = String.fromCodePoint(rest.codePointAt(0) ?? 32);
    at += c.length;
    if (/\s/.test(c)) continue;
    pieces.push(SYMBOLS[c] ?? c);
  }
  return joinLatex(pieces);
}

function argument(node: XmlElement, name: string): string {
  const element = child(node, name);
  return element ? sequence(element) : "";
}

function fraction(node: XmlElement): string {
  const num = argument(node, "m:num");
  const den = argument(node, "m:den");
  const type = prop(node, "m:fPr", "m:type");
  if (type === "lin" || type === "skw") return `${group(num)}/${group(den)}`;
  if (type === "noBar") return `\\genfrac{}{}{0pt}{}{${num}}{${den}}`;
  return `\\frac{${num}}{${den}}`;
}

function base(node: XmlElement): string {
  const e = argument(node, "m:e");
  // A base made of several pieces is grouped, so the script applies to the whole of it.
  return /^(?:[a-zA-Z0-9]|\\[a-zA-Z]+|\\.|.*[)\]}|])$/.test(e) || e === "" ? e : `{${e}}`;
}

function radical(node: XmlElement): string {
  const degree = argument(node, "m:deg");
  const hidden = onOff(child(node, "m:radPr"), "m:degHide");
  const e = argument(node, "m:e");
  return hidden || degree === "" ? `\\sqrt{${e}}` : `\\sqrt[${degree}]{${e}}`;
}

function tall(latex: string): boolean {
  return /\\(?:frac|dfrac|genfrac|sum|prod|int|iint|oint|begin|sqrt\[|binom)/.test(latex);
}

/** A fence's LaTeX; null for a character no fence command names. */
function fence(char: string): string | null {
  return FENCES[char] ?? null;
}

function delimiter(node: XmlElement): string {
  const dPr = child(node, "m:dPr");
  const begin = childValue(dPr, "m:begChr", "m:val") ?? "(";
  const end = childValue(dPr, "m:endChr", "m:val") ?? ")";
  const separator = childValue(dPr, "m:sepChr", "m:val") ?? "|";
  const parts = elements(node).filter((e) => e.name === "m:e");
  // A brace on the left and nothing on the right around rows: a case distinction.
  const rows = parts.length === 1 ? onlyStructure(parts[0] as XmlElement) : undefined;
  if (begin === "{" && end === "" && rows) return `\\begin{cases}${rowsLatex(rows)}\\end{cases}`;
  const inner = parts.map(sequence).join(SYMBOLS[separator] ?? separator);
  const open = fence(begin);
  const close = fence(end);
  if (open === null || close === null) throw new OmmlError(`fence ${begin}${end}`);
  if (tall(inner) || open === "." || close === ".") return `\\left${open}${inner}\\right${close}`;
  return `${open}${inner}${close}`;
}

/** The one matrix or equation array an argument consists of, if so. */
function onlyStructure(node: XmlElement): XmlElement | undefined {
  const parts = elements(node).filter((e) => e.name !== "m:ctrlPr" && e.name !== "m:argPr");
  const only = parts.length === 1 ? parts[0] : undefined;
  return only && (only.name === "m:m" || only.name === "m:eqArr") ? only : undefined;
}

function rowsLatex(structure: XmlElement): string {
  if (structure.name === "m:m") {
    return elements(structure)
      .filter((e) => e.name === "m:mr")
      .map((row) =>
        elements(row)
          .filter((e) => e.name === "m:e")
          .map(sequence)
          .join("&"),
      )
      .join("\\\\");
  }
  return elements(structure)
    .filter((e) => e.name === "m:e")
    .map(sequence)
    .join("\\\\");
}

function nary(node: XmlElement): string {
  const naryPr = child(node, "m:naryPr");
  const char = childValue(naryPr, "m:chr", "m:val") ?? "∫";
  const command = NARY[char] ?? SYMBOLS[char] ?? char;
  const sub = onOff(naryPr, "m:subHide") ? "" : argument(node, "m:sub");
  const sup = onOff(naryPr, "m:supHide") ? "" : argument(node, "m:sup");
  let out = command;
  if (sub !== "") out += `_${group(sub)}`;
  if (sup !== "") out += `^${group(sup)}`;
  return joinLatex([out, argument(node, "m:e")]);
}

function limit(node: XmlElement, lower: boolean): string {
  const e = argument(node, "m:e");
  const lim = argument(node, "m:lim");
  if (!lower && lim === "\\to") return `\\vec{${e}}`;
  if (/^\\(?:lim|max|min|sup|inf)$/.test(e)) return `${e}${lower ? "_" : "^"}${group(lim)}`;
  return lower ? `\\underset{${lim}}{${e}}` : `\\overset{${lim}}{${e}}`;
}

function accent(node: XmlElement): string {
  const char = prop(node, "m:accPr", "m:chr") ?? "\u0302";
  const command = ACCENTS[char];
  if (!command) throw new OmmlError(`accent ${char}`);
  return `${command}{${argument(node, "m:e")}}`;
}

function groupCharacter(node: XmlElement): string {
  const gcPr = child(node, "m:groupChrPr");
  const char = childValue(gcPr, "m:chr", "m:val") ?? "\u23DF";
  const top = childValue(gcPr, "m:pos", "m:val") === "top";
  const e = argument(node, "m:e");
  if (char === "\u23DF") return `\\underbrace{${e}}`;
  if (char === "\u23DE") return `\\overbrace{${e}}`;
  const symbol = SYMBOLS[char] ?? char;
  return top ? `\\overset{${symbol}}{${e}}` : `\\underset{${symbol}}{${e}}`;
}

function borderBox(node: XmlElement): string {
  const pr = child(node, "m:borderBoxPr");
  const e = argument(node, "m:e");
  const hidden = (side: string) => onOff(pr, `m:hide${side}`);
  if (hidden("Bot") && hidden("Left") && hidden("Right") && !hidden("Top")) return `\\overline{${e}}`;
  if (hidden("Top") && hidden("Left") && hidden("Right") && !hidden("Bot")) return `\\underline{${e}}`;
  return `\\boxed{${e}}`;
}

/** One OMML element as LaTeX. */
function element(node: XmlElement): string {
  switch (node.name) {
    case "m:r":
      return runLatex(node);
    case "m:f":
      return fraction(node);
    case "m:sSup":
      return `${base(node)}^${group(argument(node, "m:sup"))}`;
    case "m:sSub":
      return `${base(node)}_${group(argument(node, "m:sub"))}`;
    case "m:sSubSup":
      return `${base(node)}_${group(argument(node, "m:sub"))}^${group(argument(node, "m:sup"))}`;
    case "m:sPre":
      return `{}_${group(argument(node, "m:sub"))}^${group(argument(node, "m:sup"))}${argument(node, "m:e")}`;
    case "m:rad":
      return radical(node);
    case "m:d":
      return delimiter(node);
    case "m:nary":
      return nary(node);
    case "m:func":
      return joinLatex([argument(node, "m:fName"), argument(node, "m:e")]);
    case "m:limLow":
      return limit(node, true);
    case "m:limUpp":
      return limit(node, false);
    case "m:acc":
      return accent(node);
    case "m:bar":
      return prop(node, "m:barPr", "m:pos") === "top"
        ? `\\overline{${argument(node, "m:e")}}`
        : `\\underline{${argument(node, "m:e")}}`;
    case "m:groupChr":
      return groupCharacter(node);
    case "m:borderBox":
      return borderBox(node);
    case "m:box":
    case "m:phant":
      return argument(node, "m:e");
    case "m:m":
      return `\\begin{matrix}${rowsLatex(node)}\\end{matrix}`;
    case "m:eqArr":
      return `\\begin{array}{l}${rowsLatex(node)}\\end{array}`;
    case "m:oMath":
    case "m:e":
      return sequence(node);
    case "w:r": {
      // A run of ordinary text inside a formula (Word writes these for plain words).
      const text = textContent(node).trim();
      return text === "" ? "" : `\\text{${text}}`;
    }
    case "m:ctrlPr":
    case "w:bookmarkStart":
    case "w:bookmarkEnd":
    case "w:proofErr":
      return "";
    default:
      if (node.name.endsWith("Pr")) return "";
      throw new OmmlError(`unsupported ${node.name}`);
  }
}

function sequence(node: XmlElement): string {
  const parts = elements(node);
  const pieces: string[] = [];
  for (let i = 0; i < parts.length; i += 1) {
    const part = parts[i] as XmlElement;
    // "{" typed before a matrix: a case distinction written without a delimiter object.
    const next = parts[i + 1];
    if (part.name === "m:r" && textContent(part).trim() === "{" && next?.name === "m:m") {
      pieces.push(`\\begin{cases}${rowsLatex(next)}\\end{cases}`);
      i += 1;
      const after = parts[i + 1];
      if (after?.name === "m:r" && textContent(after).trim() === "") i += 1;
      continue;
    }
    pieces.push(element(part));
  }
  return joinLatex(pieces);
}

/** An `m:oMath` element as LaTeX; throws `OmmlError` for a structure it does not know. */
export function ommlToLatex(oMath: XmlElement): string {
  return sequence(oMath).trim();
}

/** The formula's characters as they read, for a formula that could not be converted. */
export function ommlText(oMath: XmlElement): string {
  return textContent(oMath).replace(/\s+/g, " ").trim();
}
