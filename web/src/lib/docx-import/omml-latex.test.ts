import { describe, expect, it } from "vitest";
import { normalizeLatexSpaces, OmmlError, ommlToLatex } from "./omml-latex";
import { parseXml } from "./xml";

const r = (text: string, props = "") => `<m:r>${props}<m:t xml:space="preserve">${text}</m:t></m:r>`;
const math = (inner: string) => parseXml(`<m:oMath>${inner}</m:oMath>`);

describe("Office Math as LaTeX", () => {
  it.each([
    ["a script on one character", `<m:sSup><m:e>${r("x")}</m:e><m:sup>${r("2")}</m:sup></m:sSup>`, "x^2"],
    ["a longer script", `<m:sSub><m:e>${r("x")}</m:e><m:sub>${r("10")}</m:sub></m:sSub>`, "x_{10}"],
    ["a function name as an operator", `${r("sin\u2061")}${r(" ")}${r("x+α")}`, "\\sin x+\\alpha"],
    [
      "a logarithm's base",
      `<m:sSub><m:e>${r("log")}</m:e><m:sub>${r("2")}</m:sub></m:sSub>${r("\u2061")}${r("x=3")}`,
      "\\log_2 x=3",
    ],
    ["a fraction", `<m:f><m:num>${r("1")}</m:num><m:den>${r("x")}</m:den></m:f>`, "\\frac{1}{x}"],
    [
      "a linear fraction",
      `<m:f><m:fPr><m:type m:val="lin"/></m:fPr><m:num>${r("a")}</m:num><m:den>${r("b")}</m:den></m:f>`,
      "a/b",
    ],
    [
      "a square root",
      `<m:rad><m:radPr><m:degHide m:val="on"/></m:radPr><m:deg/><m:e>${r("x−1")}</m:e></m:rad>`,
      "\\sqrt{x-1}",
    ],
    ["a cube root", `<m:rad><m:deg>${r("3")}</m:deg><m:e>${r("8")}</m:e></m:rad>`, "\\sqrt[3]{8}"],
    [
      "a bracket around a fraction",
      `<m:d><m:e><m:f><m:num>${r("1")}</m:num><m:den>${r("2")}</m:den></m:f></m:e></m:d>`,
      "\\left(\\frac{1}{2}\\right)",
    ],
    [
      "a plain bracket",
      `<m:d><m:dPr><m:begChr m:val="["/><m:endChr m:val="]"/></m:dPr><m:e>${r("0,1")}</m:e></m:d>`,
      "[0,1]",
    ],
    ["set braces", r("{1,2}"), "\\{1,2\\}"],
    [
      "a sum with limits",
      `<m:nary><m:naryPr><m:chr m:val="∑"/></m:naryPr><m:sub>${r("i=1")}</m:sub><m:sup>${r("n")}</m:sup><m:e>${r("i")}</m:e></m:nary>`,
      "\\sum_{i=1}^n i",
    ],
    [
      "an integral",
      `<m:nary><m:sub>${r("0")}</m:sub><m:sup>${r("1")}</m:sup><m:e>${r("x")}</m:e></m:nary>`,
      "\\int_0^1 x",
    ],
    [
      "a limit",
      `<m:func><m:fName><m:limLow><m:e>${r("lim", '<m:rPr><m:sty m:val="p"/></m:rPr>')}</m:e><m:lim>${r("x→0")}</m:lim></m:limLow></m:fName><m:e>${r("x")}</m:e></m:func>`,
      "\\lim_{x\\to 0}x",
    ],
    ["a vector arrow", `<m:acc><m:accPr><m:chr m:val="⃗"/></m:accPr><m:e>${r("a")}</m:e></m:acc>`, "\\vec{a}"],
    [
      "a vector written as an arrow above",
      `<m:limUpp><m:e>${r("a")}</m:e><m:lim>${r("→")}</m:lim></m:limUpp>`,
      "\\vec{a}",
    ],
    [
      "a bar above",
      `<m:bar><m:barPr><m:pos m:val="top"/></m:barPr><m:e>${r("AB")}</m:e></m:bar>`,
      "\\overline{AB}",
    ],
    [
      "cases",
      `<m:d><m:dPr><m:begChr m:val="{"/><m:endChr m:val=""/></m:dPr><m:e><m:eqArr><m:e>${r("x,x>0")}</m:e><m:e>${r("−x,x≤0")}</m:e></m:eqArr></m:e></m:d>`,
      "\\begin{cases}x,x>0\\\\-x,x\\le 0\\end{cases}",
    ],
    [
      "a matrix",
      `<m:m><m:mr><m:e>${r("1")}</m:e><m:e>${r("0")}</m:e></m:mr><m:mr><m:e>${r("0")}</m:e><m:e>${r("1")}</m:e></m:mr></m:m>`,
      "\\begin{matrix}1&0\\\\0&1\\end{matrix}",
    ],
    ["degrees", `${r("∠A=60°")}`, "\\angle A=60^{\\circ}"],
    ["words", `${r("面积", "<m:rPr><m:nor/></m:rPr>")}${r("=2")}`, "\\text{面积}=2"],
  ])("reads %s", (_name, inner, latex) => {
    expect(ommlToLatex(math(inner))).toBe(latex);
  });

  it("refuses a structure it does not know, so the caller keeps the text", () => {
    expect(() => ommlToLatex(math(`<m:unknown>${r("x")}</m:unknown>`))).toThrow(OmmlError);
  });

  it.each([
    ["\\log_2 x = 3", "\\log_2x=3"],
    ["\\sin  x + \\alpha", "\\sin x+\\alpha"],
    [" \\frac{1}{ x } ", "\\frac{1}{x}"],
  ])("normalises the spaces of %j", (latex, normal) => {
    expect(normalizeLatexSpaces(latex)).toBe(normal);
  });
});
