// A content document as one line of plain text: formulas and pictures leave nothing behind.
import { contentToPlainText } from "@/lib/records";
import type { ContentBlock } from "./document-model";

export function readPlainContent(value: unknown): ContentBlock[] | null {
  const line = contentToPlainText(value).trim();
  return line === "" ? null : [{ runs: [{ kind: "text", text: line }] }];
}
