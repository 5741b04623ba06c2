// @vitest-environment node
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { Packer } from "docx";
import { describe, expect, it } from "vitest";
import type { JSONContent } from "@/lib/records";
import { docxParts, readParagraphs } from "./fixtures/docx-reader";
import { doc, mathPaper } from "./fixtures/math-paper";
import { dataUrl, solidPng } from "./fixtures/png";
import { fetchPictures, fitPicture, PRINTABLE_WIDTH_PX, pictureInfo } from "./images";
import { latexToOmml } from "./latex-to-omml";
import { buildPaperDocument } from "./paper-document";

describe("latexToOmml", () => {
  it.each([
    ["a fraction", "\\frac{a+b}{2}", ["<m:f>", "<m:num>", "<m:den>"]],
    ["a square root", "\\sqrt{x-1}", ["<m:rad>", '<m:degHide m:val="on"/>']],
    ["a cube root", "\\sqrt[3]{8}", ["<m:rad>", '<m:deg><m:r><m:t xml:space="preserve">3</m:t>']],
    ["a subscript", "a_n", ["<m:sSub>"]],
    ["a superscript", "x^{2}", ["<m:sSup>"]],
    ["both scripts", "x_1^2", ["<m:sSubSup>"]],
    ["a matrix", "\\begin{pmatrix}1&0\\\\0&1\\end{pmatrix}", ["<m:m>", "<m:mr>"]],
    ["Greek letters", "\\alpha+\\beta=\\pi", ["α", "β", "π"]],
    ["a chemical formula", "\\mathrm{H_2SO_4}", ["<m:sSub>", ">H<", ">4<"]],
  ])("writes %s as Office Math", (_, latex, elements) => {
    const omml = latexToOmml(latex) ?? "";
    expect(omml).toMatch(/^<m:oMath\b/);
    for (const element of elements) expect(omml).toContain(element);
    expect(omml).not.toContain("undefined");
  });

  it.each(["\\frac{1}{", "x^", "\\begin{matrix}1"])("gives nothing for the malformed %j", (latex) => {
    expect(latexToOmml(latex)).toBeNull();
  });
});

describe("pictures", () => {
  it("reads a PNG's size and fits it to the text width", () => {
    const wide = pictureInfo(solidPng(1200, 300, [0, 0, 0]));
    expect(wide).toEqual({ type: "png", width: 1200, height: 300 });
    expect(pictureInfo(new TextEncoder().encode("<svg/>"))).toBeNull();
  });

  it.each([
    [{ width: 1200, height: 300 }, "100%", { width: 601, height: 150 }],
    [{ width: 200, height: 100 }, "100%", { width: 200, height: 100 }],
    [{ width: 200, height: 100 }, 1000, { width: 200, height: 100 }],
    [{ width: 400, height: 100 }, 100, { width: 100, height: 25 }],
    [{ width: 1200, height: 600 }, "50%", { width: 301, height: 151 }],
    [{ width: 300, height: 150 }, null, { width: 300, height: 150 }],
  ] as const)("draws %j asked at %j as %j", (picture, requested, expected) => {
    expect(fitPicture(picture, requested)).toEqual(expected);
  });
});

/** A loopback picture host that serves one PNG at /ok.png and records each request's token. */
async function pictureHost(): Promise<{ url: string; tokens: (string | undefined)[]; close: () => void }> {
  const tokens: (string | undefined)[] = [];
  const png = solidPng(40, 20, [0, 128, 0]);
  const server: Server = createServer((req, res) => {
    tokens.push(req.headers.authorization);
    if (req.url?.endsWith("/ok.png")) res.writeHead(200, { "content-type": "image/png" }).end(png);
    else res.writeHead(404).end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}`, tokens, close: () => server.close() };
}

describe("fetchPictures", () => {
  it("sends the session token to the server only, and maps what cannot be read to null", async () => {
    const [own, other] = [await pictureHost(), await pictureHost()];
    try {
      const pictures = await fetchPictures(
        ["/api/media/ok.png", `${own.url}/missing.png`, `${other.url}/ok.png`, "", "/api/media/ok.png"],
        { baseUrl: `${own.url}/`, token: "secret" },
      );
      expect([...pictures].map(([src, p]) => [src, p && `${p.type} ${p.width}x${p.height}`])).toEqual([
        ["/api/media/ok.png", "png 40x20"],
        [`${own.url}/missing.png`, null],
        [`${other.url}/ok.png`, "png 40x20"],
        ["", null],
      ]);
      expect(own.tokens).toEqual(["Bearer secret", "Bearer secret"]);
      expect(other.tokens).toEqual([undefined]);
    } finally {
      own.close();
      other.close();
    }
  });
});

describe("the rich Word document", () => {
  it("holds editable formulas, embedded pictures with their relationships, and placeholders", async () => {
    const paper = mathPaper([
      dataUrl(solidPng(1200, 300, [200, 30, 30])),
      dataUrl(solidPng(160, 80, [30, 30, 200])),
    ]);
    const extra: JSONContent = {
      type: "doc",
      content: [
        {
          type: "paragraph",
          content: [
            { type: "text", text: "错式 " },
            { type: "mathInline", attrs: { latex: "\\frac{1}{" } },
          ],
        },
        { type: "image", attrs: { src: "http://127.0.0.1:9/missing.png", alt: "缺图" } },
      ],
    };
    paper.sections[0]?.items.push({
      ...(paper.sections[0].items[0] as (typeof paper.sections)[0]["items"][0]),
      id: "extra",
    });
    const last = paper.sections[0]?.items.at(-1);
    if (last) last.question = { ...last.question, title: extra, options: [{ label: "A", value: doc("甲") }] };

    const parts = docxParts(
      new Uint8Array(
        await Packer.toBuffer(
          await buildPaperDocument(paper, {
            kind: "rich",
            pictures: { baseUrl: "http://127.0.0.1:9", token: "t" },
            handout: { version: "teacher", nameLine: true, linesPerTenPoints: 4 },
          }),
        ),
      ),
    );
    const body = parts["word/document.xml"] ?? "";
    const paragraphs = readParagraphs(body);

    for (const element of ["<m:rad>", "<m:f>", "<m:sSup>", "<m:sSub>", "<m:oMathPara>"])
      expect(body).toContain(element);
    expect(body).not.toContain("\\sqrt");
    expect(paragraphs.find((p) => p.text.startsWith("2. 函数"))).toMatchObject({
      math: true,
      text: "2. 函数  的定义域是（ ）",
    });

    const media = Object.keys(parts).filter((name) => name.startsWith("word/media/"));
    expect(media).toHaveLength(2);
    const relations = parts["word/_rels/document.xml.rels"] ?? "";
    const imageTargets = [...relations.matchAll(/Id="(rId\d+)" Type="[^"]+\/image" Target="([^"]+)"/g)];
    expect(imageTargets.map(([, , target]) => `word/${target}`).sort()).toEqual(media.sort());
    for (const [, id] of imageTargets) expect(body).toContain(`r:embed="${id}"`);
    expect(parts["[Content_Types].xml"]).toMatch(/Extension="png"/);
    // The wide picture is drawn at the text width, the narrow one at its own: 9525 EMU per pixel.
    const extents = [...body.matchAll(/<wp:extent cx="(\d+)" cy="(\d+)"\/>/g)].map(
      ([, cx]) => Number(cx) / 9525,
    );
    expect(extents.sort((a, b) => a - b)).toEqual([160, PRINTABLE_WIDTH_PX]);

    expect(paragraphs.find((p) => p.text.startsWith("5. 错式"))?.runs.at(-1)).toMatchObject({
      text: "\\frac{1}{",
      font: "Courier New",
    });
    expect(paragraphs.some((p) => p.text === "［图片无法获取］缺图")).toBe(true);

    // Options in columns at tab stops, held on their question's page, and page numbers at the foot.
    expect(body).toMatch(/<w:tabs><w:tab w:val="left" w:pos="\d+"\/>/);
    expect(body).toContain("<w:keepNext/>");
    const footer = Object.entries(parts).find(([name]) => name.startsWith("word/footer"))?.[1] ?? "";
    expect(footer).toMatch(/第 [\s\S]*PAGE[\s\S]* 页 共 [\s\S]*NUMPAGES[\s\S]* 页/);
  });
});
