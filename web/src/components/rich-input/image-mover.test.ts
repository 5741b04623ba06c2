// @vitest-environment node
/// <reference types="node" />
// Which pictures the mover takes, and moves against a running varnel-server.
import { getSchema } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { EditorState, type Transaction } from "@tiptap/pm/state";
import { type RunningServer, signIn, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createMediaClient, isMediaUrl, type MediaClient } from "@/lib/media";
import type { JSONContent } from "@/lib/records/content";
import { collectImagesToMove, dataUrlToFile, ImageMover } from "./image-mover";
import { documentExtensions } from "./schema";

vi.setConfig({ testTimeout: 20_000, hookTimeout: 60_000 });

const schema = getSchema(documentExtensions());
const BASE = "http://bank.test:3000/";
const PNG_DATA_URL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

const image = (src: string): JSONContent => ({ type: "image", attrs: { src } });
const docOf = (...content: JSONContent[]): ProseMirrorNode =>
  schema.nodeFromJSON({ type: "doc", content: content.length > 0 ? content : [{ type: "paragraph" }] });

describe("collectImagesToMove", () => {
  it.each([
    ["a data URL", PNG_DATA_URL, [], true],
    ["a stored picture by path", "/api/media/ab12.png", [], false],
    ["a stored picture on the server's address", "http://bank.test:3000/api/media/ab12.png", [], false],
    [
      "a picture under the server's address but outside the media store",
      "http://bank.test:3000/x.png",
      [],
      true,
    ],
    ["a local file", "file:///C:/Users/a/clip_image001.png", [], false],
    ["a foreign address", "https://img.example/a.png", [], true],
    ["a foreign address already moving", "https://img.example/a.png", ["https://img.example/a.png"], false],
  ])("%s: %s", (_case, src, moving, taken) => {
    const found = collectImagesToMove(docOf(image(src)), BASE, new Set(moving));
    expect(found).toEqual(taken ? [{ pos: 0, src }] : []);
  });

  it("answers each picture's position in document order", () => {
    const doc = docOf(
      { type: "paragraph", content: [{ type: "text", text: "题干" }] },
      image("https://a.example/1.png"),
      { type: "blockquote", content: [image("https://a.example/2.png")] },
    );
    expect(collectImagesToMove(doc, BASE, new Set())).toEqual([
      { pos: 4, src: "https://a.example/1.png" },
      { pos: 6, src: "https://a.example/2.png" },
    ]);
  });
});

it("reads a data URL into a file of its own content type", async () => {
  const file = dataUrlToFile("data:image/jpeg;base64,/9j/4A==", "pasted-image-1.png");
  expect(file.name).toBe("pasted-image-1.png");
  expect(file.type).toBe("image/jpeg");
  expect([...new Uint8Array(await file.arrayBuffer())]).toEqual([0xff, 0xd8, 0xff, 0xe0]);
});

describe("ImageMover against varnel-server", () => {
  let server: RunningServer;
  let media: MediaClient;

  beforeAll(async () => {
    server = await startServer();
    const token = await signIn(server.url);
    media = createMediaClient({ baseUrl: () => server.url, token: () => token });
  });
  afterAll(async () => {
    await server?.stop();
  });

  /** A mover over a plain editor state, with the busy reports it made. */
  function moverFor(...content: JSONContent[]) {
    const holder = {
      state: EditorState.create({ doc: docOf(...content) }),
      dispatch(tr: Transaction) {
        holder.state = holder.state.apply(tr);
      },
    };
    const busy: boolean[] = [];
    const mover = new ImageMover({ media, target: () => holder, onBusy: (value) => busy.push(value) });
    const sources = () => {
      const found: string[] = [];
      holder.state.doc.descendants((node) => {
        if (node.type.name === "image") found.push(String(node.attrs.src));
      });
      return found;
    };
    return { holder, mover, busy, sources };
  }

  it("uploads a pasted picture and points the node at the stored copy, leaving stored and local ones", async () => {
    const { mover, busy, sources } = moverFor(
      image(PNG_DATA_URL),
      image("/api/media/already.png"),
      image("file:///C:/t/clip.png"),
    );
    await mover.moveNow();
    mover.destroy();
    const [moved, ...rest] = sources();
    expect(isMediaUrl(moved ?? "", server.url)).toBe(true);
    expect(rest).toEqual(["/api/media/already.png", "file:///C:/t/clip.png"]);
    expect(busy).toEqual([true, false]);
    const served = await fetch(moved?.startsWith("/") ? `${server.url}${moved}` : (moved ?? ""));
    expect(served.status).toBe(200);
  });

  it("leaves a picture that changed while it was moving", async () => {
    const { holder, mover, sources } = moverFor(image(PNG_DATA_URL));
    const moving = mover.moveNow();
    const node = holder.state.doc.nodeAt(0);
    holder.dispatch(
      holder.state.tr.setNodeMarkup(0, undefined, { ...node?.attrs, src: "/api/media/other.png" }),
    );
    await moving;
    mover.destroy();
    expect(sources()).toEqual(["/api/media/other.png"]);
  });

  it("keeps a picture the server refuses and does not retry it at once", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refused = `${server.url}/api/health`; // the server fetches no loopback address
    const { mover, busy, sources } = moverFor(image(refused));
    await mover.moveNow();
    await mover.moveNow();
    mover.destroy();
    expect(sources()).toEqual([refused]);
    expect(busy).toEqual([true, false]);
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});
