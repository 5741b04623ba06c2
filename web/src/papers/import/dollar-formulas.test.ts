import { expect, it } from "vitest";
import { dollarPieces } from "./dollar-formulas";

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
