// LaTeX to Office Math (OMML) through MathML, so formulas stay editable in a word processor.
import { mml2omml } from "mathml2omml";
import temml from "temml";

/** The formula as an `m:oMath` element, or null where it cannot be read. */
export function latexToOmml(latex: string): string | null {
  try {
    const mathml = temml.renderToString(latex, { throwOnError: true, xml: true, annotate: false });
    const omml = mml2omml(mathml)
      // The converter writes a style of "undefined" for some plain-text letters; Word refuses it.
      .replace(/<m:sty m:val="undefined"\/>/g, "");
    return omml.startsWith("<m:oMath") && !omml.includes('"undefined"') ? omml : null;
  } catch {
    return null;
  }
}
