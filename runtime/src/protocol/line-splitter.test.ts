import { describe, expect, it } from "vitest";
import { LineSplitter } from "./line-splitter";

describe("LineSplitter", () => {
  it("splits at newlines only, trimming and skipping blank lines", () => {
    const s = new LineSplitter();
    expect(s.push('{"a":"x\u2028y"}\r\n\n  \n {"b":2} \n')).toEqual(['{"a":"x\u2028y"}', '{"b":2}']);
  });

  it("joins a multi-byte character split across chunks", () => {
    const bytes = new TextEncoder().encode('{"t":"题目"}\n');
    const s = new LineSplitter();
    expect(s.push(bytes.subarray(0, 9))).toEqual([]);
    expect(s.push(bytes.subarray(9))).toEqual(['{"t":"题目"}']);
  });

  it("keeps the unterminated tail until the stream ends", () => {
    const s = new LineSplitter();
    expect(s.push("part")).toEqual([]);
    expect(s.end()).toEqual(["part"]);
  });
});

describe("LineSplitter with long lines", () => {
  it("reassembles a line of several megabytes fed in small chunks", () => {
    const s = new LineSplitter();
    const line = `{"text":"${"题".repeat(2_000_000)}"}`;
    const bytes = new TextEncoder().encode(`${line}\n{"next":1}\n`);
    const lines: string[] = [];
    for (let offset = 0; offset < bytes.length; offset += 4093)
      lines.push(...s.push(bytes.subarray(offset, offset + 4093)));
    expect(lines).toEqual([line, '{"next":1}']);
  });
});
