import { describe, expect, it, vi } from "vitest";
import type { ServerConnectionConfig } from "@/lib/qapi";
import { createMediaClient, isMediaUrl } from "./media-client";

type Sent = { url: string; headers: Record<string, string>; body: unknown };

function media(answer: () => Response | Promise<Response>, overrides: Partial<ServerConnectionConfig> = {}) {
  const sent: Sent[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push({
      url: String(input),
      headers: { ...(init?.headers as Record<string, string>) },
      body: init?.body,
    });
    return answer();
  });
  const client = createMediaClient({
    baseUrl: "http://bank.test/",
    token: () => "tok",
    fetch: fetch as unknown as typeof globalThis.fetch,
    ...overrides,
  });
  return { client, sent };
}

const ok = () => new Response(JSON.stringify({ key: "k1", url: "/api/media/k1.png" }), { status: 200 });

describe("uploads", () => {
  it("sends the file as the multipart part `file`, with the token and one slash before api", async () => {
    const { client, sent } = media(ok);
    await expect(client.uploadImage(new Blob(["png"], { type: "image/png" }))).resolves.toEqual({
      key: "k1",
      url: "/api/media/k1.png",
    });
    expect(sent[0]?.url).toBe("http://bank.test/api/media/upload");
    expect(sent[0]?.headers.authorization).toBe("Bearer tok");
    expect(sent[0]?.headers["content-type"]).toBeUndefined();
    expect((sent[0]?.body as FormData | undefined)?.get("file")).toBeInstanceOf(Blob);
  });

  it("sends an address as JSON, without authorization when signed out", async () => {
    const { client, sent } = media(ok, { token: () => null });
    await client.uploadImageByUrl("https://img.example/a.png");
    expect(sent[0]?.url).toBe("http://bank.test/api/media/upload-by-url");
    expect(sent[0]?.headers).toEqual({ "content-type": "application/json" });
    expect(JSON.parse(sent[0]?.body as string)).toEqual({ url: "https://img.example/a.png" });
  });
});

describe("upload failures", () => {
  const upload = async (answer: () => Response | Promise<Response>) => {
    const { client } = media(answer);
    return client.uploadImageByUrl("https://x/a.png").then(
      () => {
        throw new Error("expected a failure");
      },
      (error: Error) => error,
    );
  };

  it("explains a request that could not be sent, keeping the cause", async () => {
    const cause = new TypeError("fetch failed");
    const error = await upload(() => Promise.reject(cause));
    expect(error.message).toBe(
      "上传请求失败：http://bank.test/api/media/upload-by-url\n原因：TypeError: fetch failed\n请检查服务器地址、登录状态和网络。",
    );
    expect(error.cause).toBe(cause);
  });

  it.each<[string, () => Response, string]>([
    [
      "a 413 with a JSON error",
      () => new Response('{"error":"文件过大"}', { status: 413, statusText: "Payload Too Large" }),
      "上传失败（HTTP 413 Payload Too Large）\n文件过大",
    ],
    [
      "a 500 with a long HTML body",
      () => new Response(`<html>${"x".repeat(900)}`, { status: 500, statusText: "Internal Server Error" }),
      `上传失败（HTTP 500 Internal Server Error）\n<html>${"x".repeat(494)}`,
    ],
    [
      "a 401 with no body",
      () => new Response("", { status: 401, statusText: "Unauthorized" }),
      "上传失败（HTTP 401 Unauthorized）",
    ],
    ["an answer that is not JSON", () => new Response("oops", { status: 200 }), "上传响应不是 JSON："],
    [
      "an answer without key",
      () => new Response('{"url":"/api/media/a"}', { status: 200 }),
      "上传响应格式不正确",
    ],
  ])("fails on %s", async (_name, answer, message) => {
    const error = await upload(answer);
    if (message.endsWith("：")) expect(error.message.startsWith(message)).toBe(true);
    else expect(error.message).toBe(message);
  });
});

describe("isMediaUrl", () => {
  it.each([
    ["/api/media/a.png", true],
    ["http://bank.test/api/media/a.png", true],
    ["http://other.test/api/media/a.png", false],
    ["https://img.example/a.png", false],
  ])("%s", (address, expected) => {
    expect(isMediaUrl(address, "http://bank.test/")).toBe(expected);
  });
});
