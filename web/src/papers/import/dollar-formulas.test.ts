import { expect, it } from "vitest";
import { dollarPieces, pastedPaperLines } from "./dollar-formulas";

const shown = (text: string) =>
  dollarPieces(text)
    .map((p) => (p.kind === "text" ? p.text : p.kind === "inline" ? `⟦${p.latex}⟧` : `⟦⟦${p.latex}⟧⟧`))
    .join("|");

it.each([
  ["若$x^2=9$，则", "若|⟦x^2=9⟧|，则"],
  ["解得 $$x = 1$$ 所以", "解得 |⟦⟦x = 1⟧⟧| 所以"],
  ["价格 $5 和 $6", "价格 $5 和 $6"],
  ["$ x $ 与 $x $", "$ x $ 与 $x $"],
  ["$a$1", "$a$1"],
  ["\\$5 与 $\\$$", "$5 与 |⟦\\$⟧"],
  ["$$ $$", "$$ $$"],
  ["未闭合 $x", "未闭合 $x"],
])("reads %j as %j", (text, expected) => {
  expect(shown(text)).toBe(expected);
});

it("reads pasted text as one paragraph a line, with its formulas", () => {
  expect(pastedPaperLines("若$x$\n\n$$\n\\frac{a}{b}\n$$\n")).toEqual([
    {
      type: "paragraph",
      content: [
        { type: "text", text: "若" },
        { type: "mathInline", attrs: { latex: "x" } },
      ],
    },
    { type: "paragraph" },
    { type: "math", attrs: { latex: "\\frac{a}{b}" } },
  ]);
});
