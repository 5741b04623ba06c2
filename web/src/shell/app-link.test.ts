import { describe, expect, it } from "vitest";
import { splitAddress } from "./app-link";
import { errorDetails } from "./pages/error-page";

describe("link addresses", () => {
  it.each([
    ["/q/chat", { to: "/q/chat", search: {} }],
    ["/q/chat/c1?panel=skills", { to: "/q/chat/c1", search: { panel: "skills" } }],
    ["/q/questions?tags=a%2Cb&page=2", { to: "/q/questions", search: { tags: "a,b", page: 2 } }],
  ])("splits %s", (address, expected) => expect(splitAddress(address)).toEqual(expected));
});

describe("error details", () => {
  it("holds the name, the message and, after a blank line, the stack", () => {
    const error = new TypeError("x is undefined");
    expect(errorDetails(error)).toBe(`TypeError: x is undefined\n\n${error.stack}`);
  });
});
