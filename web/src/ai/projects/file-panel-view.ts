// The project file panel's formats: file sizes, preview kinds, row icons, indentation and the tree's
// height limits.

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const KIND_LABELS: Record<string, string> = {
  text: "文本",
  document: "文档文本",
  image: "图片",
  binary: "二进制",
};

export function previewKindLabel(kind: string): string {
  return KIND_LABELS[kind] ?? "二进制";
}

const PICTURES = new Set(["png", "jpg", "jpeg", "gif", "webp", "bmp"]);
const TEXTS = new Set(
  "md txt json jsonl ts tsx js jsx css html xml yaml yml toml py rs go java c cpp h csv docx doc pdf xlsx xls pptx odt".split(
    " ",
  ),
);

export type FileIcon = "image" | "text" | "file";

export function fileIcon(name: string): FileIcon {
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
  if (PICTURES.has(extension)) return "image";
  if (TEXTS.has(extension)) return "text";
  return "file";
}

export function rowIndent(level: number): number {
  return 8 + 14 * level;
}

export const INITIAL_TREE_HEIGHT = 260;

/** Between 100 pixels and the panel less 160 (never below 160). */
export function clampTreeHeight(wanted: number, panelHeight: number): number {
  const highest = Math.max(160, panelHeight - 160);
  return Math.min(Math.max(wanted, 100), highest);
}
