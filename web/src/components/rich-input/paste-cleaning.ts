// Cleans HTML that a word processor put on the clipboard before it goes into the editor: local
// picture references become the uploaded copies (or go), and the markup a word processor adds
// around the content (styles, XML islands, comments, empty wrappers) is dropped.

/** HTML from a word processor: it points at local files or carries Office's XML namespace. */
export function isWordProcessorHtml(html: string): boolean {
  return html.includes("file://") || html.includes("urn:schemas-microsoft-com:office:office");
}

const DROPPED_ELEMENTS = "style, xml, script, meta, link";
const FORMULA_ELEMENTS = '[data-type="math"], [data-type="math-inline"]';

function removeComments(node: Node): void {
  for (const child of [...node.childNodes]) {
    if (child.nodeType === 8) child.remove();
    else removeComments(child);
  }
}

function isBlankWrapper(element: Element): boolean {
  const text = (element.textContent ?? "").replace(/\u00a0/g, " ");
  if (text.trim() !== "" || element.matches(FORMULA_ELEMENTS)) return false;
  return element.querySelector(`img, ${FORMULA_ELEMENTS}`) === null;
}

/**
 * Cleans a parsed clipboard document in place and answers the HTML to insert. `pictureUrls` are
 * the stored copies of the pictures found beside the HTML, in document order: each picture that
 * points at a local file ("file://", "urn:") takes the next one, and the rest go once they run out.
 * Without any, pictures of local files are removed.
 */
export function cleanPastedDocument(doc: Document, pictureUrls: readonly string[]): string {
  const images = [...doc.querySelectorAll("img")];
  if (pictureUrls.length > 0) {
    let next = 0;
    for (const image of images) {
      const src = image.getAttribute("src") ?? "";
      if (!src.includes("file://") && !src.includes("urn:")) continue;
      const url = pictureUrls[next];
      next += 1;
      if (url === undefined) image.remove();
      else image.setAttribute("src", url);
    }
  } else {
    for (const image of images) if ((image.getAttribute("src") ?? "").includes("file://")) image.remove();
  }

  for (const element of doc.querySelectorAll(DROPPED_ELEMENTS)) element.remove();
  removeComments(doc);
  for (const element of doc.querySelectorAll("p, span, div")) {
    if (element.isConnected && isBlankWrapper(element)) element.remove();
  }

  const html = doc.body?.innerHTML ?? "";
  return html
    .replace(/(?:\r\n|\r|\n)+/g, " ")
    .replace(/<br\s*\/?>(?:\s*<br\s*\/?>)+/gi, "<br>")
    .trim();
}
