// What an inline field sends when it loses focus; null means nothing is sent.

/** A section title: trimmed, never blank, only when it changed. */
export function titleToSend(text: string, current: string): string | null {
  const next = text.trim();
  return next === "" || next === current ? null : next;
}

/** A section description: trimmed and sent when it differs; clearing it sends the empty text. */
export function descriptionToSend(text: string, current: string | null | undefined): string | null {
  const next = text.trim();
  return next === (current ?? "") ? null : next;
}

/** A score read as a base-10 integer (digits after the point dropped); sent even when unchanged. */
export function scoreToSend(text: string): number | null {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
}
