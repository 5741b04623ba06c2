// Splits a byte stream into protocol lines at "\n" only (never at U+2028 or "\r" alone),
// dropping a "\r" before the newline, trimming, and skipping blank lines. A long line arriving
// in many chunks is collected piece by piece, so its cost stays linear in its length.
export class LineSplitter {
  private pending: string[] = [];
  private readonly decoder = new TextDecoder("utf-8");

  /** Feeds a chunk; returns the complete non-blank lines it finished. */
  push(chunk: Uint8Array | string): string[] {
    const text = typeof chunk === "string" ? chunk : this.decoder.decode(chunk, { stream: true });
    const lines: string[] = [];
    let start = 0;
    for (let newline = text.indexOf("\n"); newline >= 0; newline = text.indexOf("\n", start)) {
      this.pending.push(text.slice(start, newline));
      const line = this.pending.join("").trim();
      this.pending = [];
      if (line !== "") lines.push(line);
      start = newline + 1;
    }
    if (start < text.length) this.pending.push(text.slice(start));
    return lines;
  }

  /** The unterminated tail at end of stream, if it is not blank. */
  end(): string[] {
    const rest = (this.pending.join("") + this.decoder.decode()).trim();
    this.pending = [];
    return rest === "" ? [] : [rest];
  }
}
