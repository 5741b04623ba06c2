// @vitest-environment node
/// <reference types="node" />
// The media client against a running varnel-server: uploads, the server's refusals, and no sign-out on 401.

import { freePort } from "@varnel/test-support/processes";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createMediaClient, isMediaUrl, type MediaClient } from "@/lib/media";

vi.setConfig({ testTimeout: 20_000, hookTimeout: 60_000 });

// A 1×1 transparent PNG.
const PNG = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="),
  (c) => c.charCodeAt(0),
);

let server: RunningServer;
let token: string | null = null;
let media: MediaClient;
const onUnauthorized = vi.fn();

beforeAll(async () => {
  server = await startServer();
  token = await signIn(server.url);
  media = createMediaClient({ baseUrl: () => `${server.url}/`, token: () => token, onUnauthorized });
});

afterAll(async () => {
  await server?.stop();
});

async function failure(call: Promise<unknown>): Promise<Error> {
  const error = await call.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(Error);
  return error as Error;
}

describe("media uploads", () => {
  it("stores an image and serves it from the answered address", async () => {
    const stored = await media.uploadImage(new Blob([PNG], { type: "image/png" }));
    expect(stored.key).not.toBe("");
    expect(isMediaUrl(stored.url, server.url)).toBe(true);

    const address = stored.url.startsWith("/") ? `${server.url}${stored.url}` : stored.url;
    const served = await fetch(address);
    expect(served.status).toBe(200);
    expect(served.headers.get("content-type")).toContain("image/png");
    expect(new Uint8Array(await served.arrayBuffer())).toEqual(PNG);
  });

  it("refuses a file that is not an image, whatever its declared type", async () => {
    const error = await failure(
      media.uploadImage(new Blob(["<svg onload=alert(1)>"], { type: "image/png" })),
    );
    expect(error.message).toMatch(/^上传失败（HTTP 4\d\d /);
  });

  it("refuses to fetch from a loopback address", async () => {
    const error = await failure(media.uploadImageByUrl(`${server.url}/api/health`));
    expect(error.message).toMatch(/^上传失败（HTTP 4\d\d /);
  });

  it("fails a 401 with its status and does not sign out", async () => {
    const held = token;
    token = null;
    try {
      const error = await failure(media.uploadImage(new Blob([PNG], { type: "image/png" })));
      expect(error.message).toMatch(/^上传失败（HTTP 401 /);
      expect(onUnauthorized).not.toHaveBeenCalled();
    } finally {
      token = held;
    }
  });

  it("explains a server that cannot be reached", async () => {
    const port = await freePort();
    const offline = createMediaClient({ baseUrl: `http://127.0.0.1:${port}`, token: () => token });
    const error = await failure(offline.uploadImageByUrl("https://example.com/a.png"));
    expect(error.message.split("\n")).toEqual([
      `上传请求失败：http://127.0.0.1:${port}/api/media/upload-by-url`,
      expect.stringMatching(/^原因：TypeError: /),
      "请检查服务器地址、登录状态和网络。",
    ]);
  });
});
