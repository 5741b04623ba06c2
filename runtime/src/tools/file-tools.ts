// File tools confined to the chat's working folder (the project's folder, else the temporary
// one): list, read (with the text of .docx, .pdf, .xlsx and .pptx), write, edit, delete.
import { mkdir, readdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import { dirname } from "node:path";
import { confinedPath } from "../workspace/confine";
import { readFileText } from "../workspace/read-file";
import { defineTool, type ToolSpec } from "./types";

const MAX_READ_CHARS = 100_000;
const MAX_WRITE_BYTES = 10 * 1024 * 1024;

export const fileTools: ToolSpec[] = [
  defineTool({
    name: "list_files",
    title: "列出文件",
    description: "列出工作目录（或其中子目录）里的文件和文件夹。",
    source: "file",
    effect: "read",
    schema: (T) =>
      T.Object({ path: T.Optional(T.String({ description: "相对工作目录的子目录，默认根目录" })) }),
    async execute(context, args) {
      const dir = await confinedPath(context.workDir, args.path ?? ".");
      const entries = await readdir(dir, { withFileTypes: true });
      const lines = await Promise.all(
        entries.slice(0, 500).map(async (entry) => {
          if (entry.isDirectory()) return `${entry.name}/`;
          const size = await stat(`${dir}/${entry.name}`).then(
            (s) => s.size,
            () => 0,
          );
          return `${entry.name}\t${size} B`;
        }),
      );
      const more = entries.length > 500 ? `\n（还有 ${entries.length - 500} 项未列出）` : "";
      return lines.length ? lines.join("\n") + more : "（空目录）";
    },
  }),
  defineTool({
    name: "read",
    title: "读取文件",
    description: "读取工作目录里的文件内容；.docx、.pdf、.xlsx、.pptx 读取其中的文字。",
    source: "file",
    effect: "read",
    schema: (T) =>
      T.Object({
        path: T.String({ description: "相对工作目录的路径" }),
        offset: T.Optional(T.Number({ minimum: 0, description: "从第几个字符开始" })),
      }),
    async execute(context, args) {
      const path = await confinedPath(context.workDir, args.path);
      if ((await stat(path)).isDirectory()) throw new Error("这是一个文件夹，请用 list_files");
      const content = await readFileText(path);
      if (!content) throw new Error("这是二进制文件，无法读取文字");
      const start = Math.floor(args.offset ?? 0);
      const slice = content.text.slice(start, start + MAX_READ_CHARS);
      const rest = content.text.length - start - slice.length;
      return rest > 0
        ? `${slice}\n\n（还有 ${rest} 个字符，用 offset=${start + slice.length} 继续读取）`
        : slice;
    },
  }),
  defineTool({
    name: "write",
    title: "写入文件",
    description: "在工作目录里新建文件或覆盖已有文件（UTF-8 文本），需要时创建上级文件夹。",
    source: "file",
    effect: "write",
    schema: (T) => T.Object({ path: T.String(), content: T.String() }),
    async execute(context, args) {
      if (Buffer.byteLength(args.content) > MAX_WRITE_BYTES) throw new Error("内容超过 10 MB");
      const path = await confinedPath(context.workDir, args.path);
      await mkdir(dirname(path), { recursive: true });
      // The folder chain may have changed; check the final location again before writing.
      const checked = await confinedPath(context.workDir, args.path);
      await writeFile(checked, args.content);
      return `已写入 ${args.path}（${Buffer.byteLength(args.content)} 字节）。`;
    },
  }),
  defineTool({
    name: "edit",
    title: "修改文件",
    description: "把工作目录里某个文件中的一段原文替换为新文字；原文必须唯一出现，或指定 replaceAll。",
    source: "file",
    effect: "write",
    schema: (T) =>
      T.Object({
        path: T.String(),
        oldText: T.String(),
        newText: T.String(),
        replaceAll: T.Optional(T.Boolean()),
      }),
    async execute(context, args) {
      const path = await confinedPath(context.workDir, args.path);
      if (!args.oldText) throw new Error("oldText 不能为空");
      const text = await readFile(path, "utf8");
      const count = text.split(args.oldText).length - 1;
      if (count === 0) throw new Error("文件中找不到要替换的原文");
      if (count > 1 && !args.replaceAll)
        throw new Error(`原文出现了 ${count} 次；请给出更长的原文，或设置 replaceAll`);
      await writeFile(path, text.split(args.oldText).join(args.newText));
      return `已修改 ${args.path}（替换 ${args.replaceAll ? count : 1} 处）。`;
    },
  }),
  defineTool({
    name: "delete",
    title: "删除文件",
    description: "删除工作目录里的一个文件（不删除文件夹），不可恢复；只在用户明确要求时使用。",
    source: "file",
    effect: "delete",
    schema: (T) => T.Object({ path: T.String() }),
    async execute(context, args) {
      const path = await confinedPath(context.workDir, args.path);
      if ((await stat(path)).isDirectory()) throw new Error("不能删除文件夹");
      await rm(path);
      return `已删除 ${args.path}。`;
    },
  }),
];
