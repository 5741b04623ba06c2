import { afterEach, describe, expect, it } from "vitest";
import { BASE_URL_STORAGE_KEY, currentServerAddress, normaliseBaseUrl } from "./server-address";

describe("normaliseBaseUrl", () => {
  it.each([
    ["localhost:3000/", "http://localhost:3000"],
    ["  https://a.b//", "https://a.b"],
    ["HTTPS://Bank.School.cn", "HTTPS://Bank.School.cn"],
    ["git+ssh://x", "git+ssh://x"],
    ["1http://x", "http://1http://x"],
    ["", "http://localhost:3000"],
    ["   ", "http://localhost:3000"],
  ])("normalises %j", (input, expected) => expect(normaliseBaseUrl(input)).toBe(expected));
});

describe("currentServerAddress", () => {
  afterEach(() => localStorage.clear());

  it("reads the stored address and falls back to the default", () => {
    expect(currentServerAddress()).toBe("http://localhost:3000");
    localStorage.setItem(BASE_URL_STORAGE_KEY, "bank.example.cn:8080/");
    expect(currentServerAddress()).toBe("http://bank.example.cn:8080");
  });
});
