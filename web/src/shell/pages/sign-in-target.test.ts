import { describe, expect, it } from "vitest";
import { signInTarget } from "./login-page";

describe("sign-in target", () => {
  it.each([
    ["/q/papers/1?x=1#a", "/q/papers/1?x=1#a"],
    ["/", "/"],
    ["//evil.example/x", "/dashboard"],
    ["https://evil.example", "/dashboard"],
    ["q/papers", "/dashboard"],
    ["", "/dashboard"],
    [undefined, "/dashboard"],
  ])("%j → %s", (redirect, target) => expect(signInTarget(redirect)).toBe(target));
});
