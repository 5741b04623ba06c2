// A small XML reader for the parts of a Word package. Workers have no DOMParser in every engine, and
// WordprocessingML needs only elements, attributes and text: names keep their prefixes ("w:p"), as
// Word and LibreOffice always write the conventional ones. Malformed input throws `XmlError`.

export type XmlElement = { name: string; attrs: Record<string, string>; children: XmlNode[] };
export type XmlNode = XmlElement | string;

export class XmlError extends Error {}

const ENTITIES: Record<string, string> = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };

function decode(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, entity: string) => {
    if (entity.startsWith("#x")) return String.fromCodePoint(Number.parseInt(entity.slice(2), 16));
    if (entity.startsWith("#")) return String.fromCodePoint(Number.parseInt(entity.slice(1), 10));
    return ENTITIES[entity] ?? whole;
  });
}

const ATTRIBUTE = /([^\s=/>]+)\s*=\s*("([^"]*)"|'([^']*)')/g;

function readAttributes(source: string): Record<string, string> {
  const attrs: Record<string, string> = {};
  ATTRIBUTE.lastIndex = 0;
  for (let match = ATTRIBUTE.exec(source); match; match = ATTRIBUTE.exec(source)) {
    attrs[match[1] as string] = decode(match[3] ?? match[4] ?? "");
  }
  return attrs;
}

/** The document's root element. */
export function parseXml(xml: string): XmlElement {
  const root: XmlElement = { name: "#root", attrs: {}, children: [] };
  const stack: XmlElement[] = [root];
  let at = 0;
  while (at < xml.length) {
    const open = xml.indexOf("<", at);
    const top = stack[stack.length - 1] as XmlElement;
    if (open < 0) {
      if (xml.slice(at).trim() !== "") throw new XmlError("text after the root element");
      break;
    }
    if (open > at) {
      const text = xml.slice(at, open);
      if (stack.length > 1) top.children.push(decode(text));
    }
    if (xml.startsWith("<!--", open)) {
      const end = xml.indexOf("-->", open + 4);
      if (end < 0) throw new XmlError("unclosed comment");
      at = end + 3;
    } else if (xml.startsWith("<![CDATA[", open)) {
      const end = xml.indexOf("]]>", open + 9);
      if (end < 0) throw new XmlError("unclosed CDATA");
      top.children.push(xml.slice(open + 9, end));
      at = end + 3;
    } else if (xml.startsWith("<?", open) || xml.startsWith("<!", open)) {
      const end = xml.indexOf(">", open);
      if (end < 0) throw new XmlError("unclosed declaration");
      at = end + 1;
    } else if (xml[open + 1] === "/") {
      const end = xml.indexOf(">", open);
      if (end < 0) throw new XmlError("unclosed end tag");
      const name = xml.slice(open + 2, end).trim();
      if (stack.length < 2 || top.name !== name) throw new XmlError(`unexpected </${name}>`);
      stack.pop();
      at = end + 1;
    } else {
      const end = findTagEnd(xml, open);
      const selfClosing = xml[end - 1] === "/";
      const inner = xml.slice(open + 1, selfClosing ? end - 1 : end);
      const space = inner.search(/\s/);
      const name = space < 0 ? inner : inner.slice(0, space);
      if (name === "") throw new XmlError("empty tag name");
      const element: XmlElement = {
        name,
        attrs: space < 0 ? {} : readAttributes(inner.slice(space)),
        children: [],
      };
      top.children.push(element);
      if (!selfClosing) stack.push(element);
      at = end + 1;
    }
  }
  if (stack.length !== 1) throw new XmlError(`unclosed <${stack[stack.length - 1]?.name}>`);
  const element = root.children.find((child): child is XmlElement => typeof child !== "string");
  if (!element) throw new XmlError("no root element");
  return element;
}

/** The ">" that ends the tag opened at `open`, skipping quoted attribute values. */
function findTagEnd(xml: string, open: number): number {
  let quote: string | null = null;
  for (let at = open + 1; at < xml.length; at += 1) {
    const c = xml[at];
    if (quote !== null) {
      if (c === quote) quote = null;
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ">") {
      return at;
    }
  }
  throw new XmlError("unclosed tag");
}

export function elements(node: XmlElement): XmlElement[] {
  return node.children.filter((child): child is XmlElement => typeof child !== "string");
}

/** The first child element of that name. */
export function child(node: XmlElement | undefined, name: string): XmlElement | undefined {
  if (!node) return undefined;
  for (const c of node.children) if (typeof c !== "string" && c.name === name) return c;
  return undefined;
}

/** The first element of that name anywhere below the node, depth first. */
export function descendant(node: XmlElement, name: string): XmlElement | undefined {
  for (const c of node.children) {
    if (typeof c === "string") continue;
    if (c.name === name) return c;
    const found = descendant(c, name);
    if (found) return found;
  }
  return undefined;
}

/** Every element of that name below the node, in document order (not looking inside matches). */
export function descendants(node: XmlElement, name: string, into: XmlElement[] = []): XmlElement[] {
  for (const c of node.children) {
    if (typeof c === "string") continue;
    if (c.name === name) into.push(c);
    else descendants(c, name, into);
  }
  return into;
}

/** All character data below the node, in document order. */
export function textContent(node: XmlNode): string {
  if (typeof node === "string") return node;
  return node.children.map(textContent).join("");
}

/** The `w:val` (or other) attribute of a child element, as Word keeps most properties. */
export function childValue(node: XmlElement | undefined, name: string, attr = "w:val"): string | undefined {
  return child(node, name)?.attrs[attr];
}
