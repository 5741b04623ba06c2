// Links in stored documents come from pasted or imported text: only web and mail addresses may
// become clickable, so a `javascript:` or `data:` address never reaches an anchor.
const ALLOWED_PROTOCOLS: ReadonlySet<string> = new Set(["http:", "https:", "mailto:"]);

/** The address to put on an anchor, or null when the link must stay plain text. */
export function safeLinkHref(href: unknown): string | null {
  if (typeof href !== "string") return null;
  const trimmed = href.trim();
  if (trimmed === "") return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  return ALLOWED_PROTOCOLS.has(url.protocol) ? trimmed : null;
}
