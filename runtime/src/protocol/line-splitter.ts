// Splits a byte stream into protocol lines at "\n" only (never at U+2028 or "\r" alone),
// dropping a "\r" before the newline, trimming, and skipping blank lines.
export class LineSplitter {
  private pending = "";
  private readonly decoder = new TextDecoder("utf-8");

  /** Feeds a chunk; returns the complete non-blank lines it finished. */
  push(chunk: Uint8Array | string): string[] {
    this.pending += typeof chunk === "string" ? chunk : this.decoder.decode(chunk, { stream: true });
    const parts = this.pending.split("\n");
    this.pending = parts.pop() ?? "";
    return parts.map((line) => line.trim()).filter((line) => line !== "");
  }

  /** The unterminated tail at end of stream, if it is not blank. */
  end(): string[] {
    const rest = (this.pending + this.decoder.decode()).trim();
    this.pending = "";
    return rest === "" ? [] : [rest];
  }
}
