// Browsing a working folder: listings of at most 1000 entries and previews of one file
// (text, document text, images as data URLs, or a binary notice).
import { readdir, readFile, stat } from "node:fs/promises";
import { basename, extname } from "node:path";
import type { ProjectFileListing, ProjectFilePreview } from "@varnel/protocol";
import { confinedPath, relativeName } from "./confine";
import { readFileText } from "./read-file";

export const MAX_LISTING = 1000;
const MAX_TEXT_CHARS = 256 * 1024;
const MAX_IMAGE_BYTES = 8 * 1024 * 1024;

const IMAGE_TYPES: Record<string, string> = {
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".gif": "image/gif",
  ".webp": "image/webp",
  ".bmp": "image/bmp",
};

export async function listFolder(root: string, path: string | undefined): Promise<ProjectFileListing> {
  const realRoot = await confinedPath(root, ".");
  const dir = await confinedPath(root, path || ".");
  const entries = await readdir(dir, { withFileTypes: true });
  entries.sort(
    (a, b) => Number(b.isDirectory()) - Number(a.isDirectory()) || a.name.localeCompare(b.name, "zh-CN"),
  );
  return {
    entries: entries.slice(0, MAX_LISTING).map((entry) => ({
      name: entry.name,
      path: relativeName(realRoot, `${dir}/${entry.name}`),
      kind: entry.isDirectory() ? "directory" : "file",
    })),
    truncated: entries.length > MAX_LISTING,
  };
}

export async function previewFile(root: string, path: string): Promise<ProjectFilePreview> {
  const realRoot = await confinedPath(root, ".");
  const file = await confinedPath(root, path);
  const info = await stat(file);
  if (info.isDirectory()) throw new Error("这是一个文件夹");
  const base = { path: relativeName(realRoot, file), name: basename(file), size: info.size };
  const extension = extname(file).toLowerCase();
  const imageType = IMAGE_TYPES[extension];
  if (imageType) {
    if (info.size > MAX_IMAGE_BYTES) return { ...base, kind: "binary", note: "图片超过 8 MB，暂不预览。" };
    return {
      ...base,
      kind: "image",
      dataUrl: `data:${imageType};base64,${(await readFile(file)).toString("base64")}`,
    };
  }
  let content: Awaited<ReturnType<typeof readFileText>>;
  try {
    content = await readFileText(file);
  } catch (error) {
    return { ...base, kind: "binary", note: `无法提取文字：${(error as Error).message}` };
  }
  if (!content) return { ...base, kind: "binary" };
  const truncated = content.text.length > MAX_TEXT_CHARS;
  return {
    ...base,
    kind: content.kind,
    text: truncated ? content.text.slice(0, MAX_TEXT_CHARS) : content.text,
    ...(truncated
      ? { note: "内容较长，只显示前 256K 字符。" }
      : content.kind === "document"
        ? { note: "从文档中提取的文字，不含格式与图片。" }
        : {}),
  };
}
