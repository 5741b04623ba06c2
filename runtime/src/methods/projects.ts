// Methods for projects, their files, and files handed to a chat.
import { spawn } from "node:child_process";
import { constants, createWriteStream, existsSync } from "node:fs";
import { type FileHandle, mkdir, open, realpath, stat } from "node:fs/promises";
import { basename, extname, isAbsolute, join } from "node:path";
import { pipeline } from "node:stream/promises";
import {
  createProjectRecord,
  deleteProjectRecord,
  readProjects,
  realConfigDir,
  requireProject,
  updateProjectRecord,
  withCounts,
  workingFolder,
} from "../projects/store";
import { badRequest, RuntimeError } from "../protocol/errors";
import {
  asParams,
  optionalString,
  requireBoolean,
  requireString,
  requireStringList,
} from "../protocol/params";
import { runtimePaths } from "../state/paths";
import { listFolder, previewFile } from "../workspace/browse";
import { confinedPath, isInside, OutsideFolderError, relativeName } from "../workspace/confine";

async function projectOut(id: string) {
  const [project] = await withCounts((await readProjects()).filter((entry) => entry.id === id));
  if (!project) throw new RuntimeError("not_found", "项目不存在，可能已被删除。");
  return project;
}

export async function listProjects() {
  const temp = runtimePaths().tempWorkDir;
  return { projects: await withCounts(await readProjects()), tempDir: existsSync(temp) ? temp : "" };
}

export async function createProject(raw: unknown) {
  const params = asParams(raw);
  const record = await createProjectRecord(requireString(params, "dir"), requireString(params, "name"));
  return { project: await projectOut(record.id) };
}

export async function updateProject(raw: unknown) {
  const params = asParams(raw);
  const id = requireString(params, "id");
  const name = optionalString(params, "name");
  const dir = optionalString(params, "dir");
  await updateProjectRecord(id, {
    ...(name !== undefined ? { name } : {}),
    ...(dir !== undefined && dir.trim() !== "" ? { dir } : {}),
  });
  return { project: await projectOut(id) };
}

export async function deleteProject(raw: unknown) {
  return { unassignedConversations: await deleteProjectRecord(requireString(asParams(raw), "id")) };
}

export async function setProjectArchived(raw: unknown) {
  const params = asParams(raw);
  const id = requireString(params, "id");
  await updateProjectRecord(id, { archived: requireBoolean(params, "archived") });
  return { project: await projectOut(id) };
}

/** File failures become bad_request with the reason, never a crash. */
async function fileCall<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof RuntimeError) throw error;
    if (error instanceof OutsideFolderError) throw badRequest(error.message);
    const code = (error as NodeJS.ErrnoException).code;
    if (code === "ENOENT") throw badRequest("文件或文件夹不存在");
    if (code === "EACCES") throw badRequest("没有权限读取");
    throw badRequest((error as Error).message);
  }
}

export async function listProjectFiles(raw: unknown) {
  const params = asParams(raw);
  const project = await requireProject(requireString(params, "projectId"));
  return fileCall(() => listFolder(project.dir, optionalString(params, "path")));
}

export async function previewProjectFile(raw: unknown) {
  const params = asParams(raw);
  const project = await requireProject(requireString(params, "projectId"));
  return fileCall(() => previewFile(project.dir, requireString(params, "path")));
}

export async function openProjectFolder(raw: unknown) {
  const project = await requireProject(requireString(asParams(raw), "projectId"));
  await new Promise<void>((resolve, reject) => {
    const child = spawn("xdg-open", [project.dir], { stdio: "ignore", detached: true });
    child.on("error", (error) =>
      reject(new RuntimeError("internal", `无法打开文件管理器：${error.message}`)),
    );
    child.on("spawn", () => {
      child.unref();
      resolve();
    });
  });
  return { opened: true };
}

const MAX_STAGED_BYTES = 50 * 1024 * 1024;

/** Where an open file really is: its descriptor's link on Linux, else the resolved path. */
async function openedPath(handle: FileHandle, source: string): Promise<string> {
  return realpath(`/proc/self/fd/${handle.fd}`).catch(() => realpath(source));
}

/**
 * Copies one chosen file to `target` (which must not exist). The file is opened once and checked
 * through that descriptor, so a link swapped after the check cannot redirect the copy; files in
 * the configuration folder (keys, conversations) are refused however the path reaches them.
 */
async function copyChosenFile(source: string, target: string, configDir: string): Promise<void> {
  if (!(await stat(source)).isFile()) throw badRequest(`不是文件：${source}`);
  // Non-blocking, so a pipe put in the file's place cannot hang the open.
  const handle = await open(source, constants.O_RDONLY | constants.O_NONBLOCK);
  try {
    if (isInside(configDir, await openedPath(handle, source))) {
      throw badRequest(`不能添加运行时配置目录里的文件（其中保存着密钥与对话）：${source}`);
    }
    const info = await handle.stat();
    if (!info.isFile()) throw badRequest(`不是文件：${source}`);
    if (info.size > MAX_STAGED_BYTES) throw badRequest(`文件超过 50 MB：${basename(source)}`);
    await pipeline(
      handle.createReadStream({ autoClose: false, start: 0 }),
      createWriteStream(target, { flags: "wx" }),
    );
  } finally {
    await handle.close();
  }
}

/** Copies files the user chose into the working folder's "chat-files" and answers their paths. */
export async function stageChatFiles(raw: unknown) {
  const params = asParams(raw);
  const projectId = optionalString(params, "projectId");
  const paths = requireStringList(params, "paths");
  if (paths.length === 0) throw badRequest("没有选择文件");
  if (paths.length > 20) throw badRequest("一次最多 20 个文件");
  if (projectId) await requireProject(projectId);
  const root = await workingFolder(projectId ?? null);
  const configDir = await realConfigDir();
  return fileCall(async () => {
    const realRoot = await confinedPath(root, ".");
    const folder = await confinedPath(root, "chat-files");
    await mkdir(folder, { recursive: true });
    const files: Array<{ path: string; name: string }> = [];
    for (const source of paths) {
      if (!isAbsolute(source)) throw badRequest(`不是绝对路径：${source}`);
      const name = basename(source);
      const extension = extname(name);
      const stem = name.slice(0, name.length - extension.length);
      let target = await confinedPath(root, join("chat-files", name));
      for (let copy = 2; existsSync(target); copy += 1) {
        target = await confinedPath(root, join("chat-files", `${stem} (${copy})${extension}`));
      }
      await copyChosenFile(source, target, configDir);
      files.push({ path: relativeName(realRoot, target), name });
    }
    return { files };
  });
}
