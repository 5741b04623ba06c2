// Moves the pictures of one input into the server's media store: pasted data-URL pictures are
// uploaded as files, foreign addresses fetched by the server, and each node then points at its
// stored copy. Stored pictures and local files ("file://") stay as they are.
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { isMediaUrl, type MediaClient } from "@/lib/media";

export type ImageToMove = { pos: number; src: string };

/** What the mover reads and changes: an editor view, or any holder of a state. */
export type MoverTarget = { readonly state: EditorState; dispatch(tr: Transaction): void };

/** Whether a picture address is one the mover takes to the server. */
export function needsMoving(src: string, baseUrl: string): boolean {
  if (src === "") return false;
  if (src.startsWith("data:")) return true;
  return !isMediaUrl(src, baseUrl) && !src.startsWith("file://");
}

/** The pictures of a document to move, in document order, leaving out those already moving. */
export function collectImagesToMove(
  doc: ProseMirrorNode,
  baseUrl: string,
  moving: ReadonlySet<string>,
): ImageToMove[] {
  const found: ImageToMove[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name !== "image") return true;
    const src: unknown = node.attrs.src;
    if (typeof src === "string" && needsMoving(src, baseUrl) && !moving.has(src)) found.push({ pos, src });
    return false;
  });
  return found;
}

/** The bytes of a data URL as a file of its own content type. */
export function dataUrlToFile(dataUrl: string, name: string): File {
  const comma = dataUrl.indexOf(",");
  if (!dataUrl.startsWith("data:") || comma < 0) throw new Error("不是 data URL");
  const header = dataUrl.slice(5, comma);
  const payload = dataUrl.slice(comma + 1);
  const parts = header.split(";");
  const type = parts[0] || "application/octet-stream";
  let bytes: Uint8Array<ArrayBuffer>;
  if (parts.includes("base64")) {
    const binary = atob(payload.replace(/\s+/g, ""));
    bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  } else {
    bytes = new TextEncoder().encode(decodeURIComponent(payload));
  }
  return new File([bytes], name, { type });
}

export const MOVE_DELAY_MS = 500;
export const FORGET_AFTER_MS = 10_000;

/** Uploads a picture by its address; answers the stored copy's address. */
export function uploadForMove(media: MediaClient, src: string): Promise<string> {
  const upload = src.startsWith("data:")
    ? media.uploadImage(dataUrlToFile(src, `pasted-image-${Date.now()}.png`))
    : media.uploadImageByUrl(src);
  return upload.then((result) => result.url);
}

/**
 * One input's mover. `schedule` after each change; the run starts once changes have paused. The
 * pending count drives `onBusy`. A moved `src` is remembered for a while so the same picture is
 * not sent twice; once forgotten, a later change retries a picture whose move failed.
 */
export class ImageMover {
  private readonly moving = new Set<string>();
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private runTimer: ReturnType<typeof setTimeout> | null = null;
  private pending = 0;
  private destroyed = false;

  constructor(
    private readonly deps: {
      media: MediaClient;
      target: () => MoverTarget | null;
      onBusy: (busy: boolean) => void;
    },
  ) {}

  schedule(): void {
    if (this.destroyed) return;
    if (this.runTimer !== null) clearTimeout(this.runTimer);
    this.runTimer = setTimeout(() => {
      this.runTimer = null;
      void this.moveNow();
    }, MOVE_DELAY_MS);
  }

  /** Ends every timer; uploads under way finish without touching the editor. */
  destroy(): void {
    this.destroyed = true;
    if (this.runTimer !== null) clearTimeout(this.runTimer);
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    if (this.pending > 0) this.deps.onBusy(false);
  }

  /** Starts moving what is to move now; settles once each of those moves has ended. */
  moveNow(): Promise<void> {
    const target = this.deps.target();
    if (this.destroyed || !target) return Promise.resolve();
    const images = collectImagesToMove(target.state.doc, this.deps.media.apiBaseUrl, this.moving);
    if (images.length === 0) return Promise.resolve();
    this.pending += images.length;
    this.deps.onBusy(true);
    const moves = images.map((image) => {
      this.moving.add(image.src);
      return Promise.resolve()
        .then(() => uploadForMove(this.deps.media, image.src))
        .then((url) => this.replace(image, url))
        .catch((error: unknown) => console.warn("图片转存失败", image.src.slice(0, 80), error))
        .finally(() => this.settle(image.src));
    });
    return Promise.all(moves).then(() => undefined);
  }

  private replace(image: ImageToMove, url: string): void {
    const target = this.deps.target();
    if (this.destroyed || !target) return;
    const node = target.state.doc.nodeAt(image.pos);
    if (node?.type.name !== "image" || node.attrs.src !== image.src) return;
    const tr = target.state.tr.setNodeMarkup(image.pos, undefined, { ...node.attrs, src: url });
    target.dispatch(tr.setMeta("addToHistory", false));
  }

  private settle(src: string): void {
    if (this.destroyed) return;
    this.pending = Math.max(0, this.pending - 1);
    this.deps.onBusy(this.pending > 0);
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.moving.delete(src);
    }, FORGET_AFTER_MS);
    this.timers.add(timer);
  }
}
