import { describe, expect, it } from "vitest";
import { cleanPastedDocument, isWordProcessorHtml } from "./paste-cleaning";

function clean(html: string, urls: string[] = []): string {
  return cleanPastedDocument(new DOMParser().parseFromString(html, "text/html"), urls);
}

describe("isWordProcessorHtml", () => {
  it.each([
    ['<img src="file:///C:/Users/a/clip_image001.png">', true],
    ['<html xmlns:o="urn:schemas-microsoft-com:office:office"><p>x</p></html>', true],
    ['<p>x</p><img src="https://img.example/a.png">', false],
  ])("%s → %s", (html, expected) => expect(isWordProcessorHtml(html)).toBe(expected));
});

describe("cleanPastedDocument", () => {
  it.each([
    [
      "local pictures take the uploaded addresses in order; the surplus goes",
      '<p>a<img src="file:///C:/t/clip_image001.png"></p><p><img src="https://x.test/keep.png"></p>' +
        '<p><img src="urn:x-clip:2"></p><p>b<img src="file:///C:/t/clip_image003.png"></p>',
      ["/api/media/1.png", "/api/media/2.png"],
      '<p>a<img src="/api/media/1.png"></p><p><img src="https://x.test/keep.png"></p>' +
        '<p><img src="/api/media/2.png"></p><p>b</p>',
    ],
    [
      "without uploaded pictures, pictures of local files go and the others stay",
      '<p>a<img src="file:///C:/t/1.png"><img src="urn:x-clip:2"><img src="https://x.test/k.png"></p>',
      [],
      '<p>a<img src="urn:x-clip:2"><img src="https://x.test/k.png"></p>',
    ],
    [
      "styles, XML islands, scripts, meta and link elements and comments go",
      "<style>p{color:red}</style><xml><o:OfficeDocumentSettings/></xml><!--[if gte mso 9]>x<![endif]-->" +
        '<meta name="a"><link rel="x"><script>alert(1)</script><p>题干<!--StartFragment--></p>',
      [],
      "<p>题干</p>",
    ],
    [
      "blank paragraphs, spans and divs go, also when they hold only no-break spaces",
      '<p>&nbsp;</p><div> <span>\u00a0</span> </div><p class="MsoNormal">正文<span> </span></p>',
      [],
      '<p class="MsoNormal">正文</p>',
    ],
    [
      "blank wrappers holding a picture or a formula stay",
      '<p><img src="/api/media/a.png"></p><div data-type="math" latex="x^2"></div>' +
        '<p><span data-type="math-inline" latex="y"></span></p>',
      [],
      '<p><img src="/api/media/a.png"></p><div data-type="math" latex="x^2"></div>' +
        '<p><span data-type="math-inline" latex="y"></span></p>',
    ],
    [
      "line breaks in the markup become one space, runs of br elements one br, ends trimmed",
      "\n<p>第一行<br><br/>\r\n<br>第二行\n\n</p>\n",
      [],
      "<p>第一行<br>第二行 </p>",
    ],
  ])("%s", (_case, html, urls, expected) => {
    expect(clean(html, urls)).toBe(expected);
  });
});
