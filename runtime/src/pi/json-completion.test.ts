import { describe, expect, it } from "vitest";
import { parseJsonReply } from "./json-completion";

describe("parseJsonReply", () => {
  it.each([
    ['{"a":1}', { a: 1 }],
    ['  {"a":1}\n', { a: 1 }],
    ['好的：\n```json\n{"a":[1,2]}\n```\n以上。', { a: [1, 2] }],
    ['```\n{"a":"}"}\n```', { a: "}" }],
    ['结果是 {"a":{"b":2}} ，请查收', { a: { b: 2 } }],
  ])("reads %j", (text, expected) => expect(parseJsonReply(text)).toEqual(expected));

  it.each(["没有 JSON", "", '{"a":', "} 反了 {"])("refuses %j as unreadable", (text) => {
    expect(() => parseJsonReply(text)).toThrow(
      expect.objectContaining({ name: "CompletionError", reason: "unreadable" }),
    );
  });
});
