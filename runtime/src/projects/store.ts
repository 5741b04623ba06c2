// Projects: named working folders on the user's disk, kept in our state folder. A folder
// belongs to at most one project, and never overlaps the runtime's configuration folder.
import { randomBytes } from "node:crypto";
import { realpath, stat } from "node:fs/promises";
import { isAbsolute, join } from "node:path";
import type { Project } from "@varnel/protocol";
import { allConversations, writeConversation } from "../chat/conversations";
import { badRequest, RuntimeError } from "../protocol/errors";
import { runtimePaths } from "../state/paths";
import { ensurePrivateDir, readJsonFile, writeJsonFile } from "../state/private-files";
import { isInside } from "../workspace/confine";

export type ProjectRecord = { id: string; name: string; dir: string; archived: boolean; createdAt: number };
export type { Project };

const path = () => join(runtimePaths().stateDir, "projects.json");

export async function readProjects(): Promise<ProjectRecord[]> {
  const stored = await readJsonFile<{ projects?: ProjectRecord[] }>(path());
  return Array.isArray(stored?.projects) ? stored.projects : [];
}

async function writeProjects(projects: ProjectRecord[]): Promise<void> {
  await writeJsonFile(path(), { projects });
}

export async function findProject(id: string): Promise<ProjectRecord | undefined> {
  return (await readProjects()).find((project) => project.id === id);
}

export async function requireProject(id: string): Promise<ProjectRecord> {
  const project = await findProject(id);
  if (!project) throw new RuntimeError("not_found", "项目不存在，可能已被删除。");
  return project;
}

export async function withCounts(projects: ProjectRecord[]): Promise<Project[]> {
  const conversations = await allConversations();
  return projects.map(({ id, name, dir, archived }) => ({
    id,
    name,
    dir,
    archived,
    conversationCount: conversations.filter((conversation) => conversation.projectId === id).length,
  }));
}

export function checkName(name: string): string {
  const trimmed = name.trim();
  if (!trimmed) throw badRequest("项目名称不能为空");
  if ([...trimmed].length > 80) throw badRequest("项目名称最多 80 个字");
  return trimmed;
}

/** The real path of the runtime's configuration folder (keys, conversations, our state). */
export async function realConfigDir(): Promise<string> {
  const configDir = runtimePaths().configDir;
  return realpath(configDir).catch(() => configDir);
}

/** Checks a chosen folder and answers its real path. */
export async function checkFolder(dir: string, projects: ProjectRecord[], selfId?: string): Promise<string> {
  const trimmed = dir.trim();
  if (!isAbsolute(trimmed)) throw badRequest("项目文件夹必须是绝对路径");
  let real: string;
  try {
    real = await realpath(trimmed);
    if (!(await stat(real)).isDirectory()) throw new Error("not a folder");
  } catch {
    throw badRequest("项目文件夹不存在或不是文件夹");
  }
  const configDir = await realConfigDir();
  if (isInside(configDir, real) || isInside(real, configDir)) {
    throw badRequest("不能选择运行时配置目录（或包含它的文件夹）作为项目文件夹");
  }
  const owner = projects.find((project) => project.id !== selfId && project.dir === real);
  if (owner) throw badRequest(`这个文件夹已经属于项目「${owner.name}」`);
  return real;
}

export async function createProjectRecord(dir: string, name: string): Promise<ProjectRecord> {
  const projects = await readProjects();
  const record: ProjectRecord = {
    id: `proj-${Date.now().toString(36)}-${randomBytes(3).toString("hex")}`,
    name: checkName(name),
    dir: await checkFolder(dir, projects),
    archived: false,
    createdAt: Date.now(),
  };
  await writeProjects([...projects, record]);
  return record;
}

export async function updateProjectRecord(
  id: string,
  change: { name?: string; dir?: string; archived?: boolean },
): Promise<ProjectRecord> {
  const projects = await readProjects();
  const record = projects.find((project) => project.id === id);
  if (!record) throw new RuntimeError("not_found", "项目不存在，可能已被删除。");
  if (change.name !== undefined) record.name = checkName(change.name);
  if (change.dir !== undefined) record.dir = await checkFolder(change.dir, projects, id);
  if (change.archived !== undefined) record.archived = change.archived;
  await writeProjects(projects);
  return record;
}

export async function deleteProjectRecord(id: string): Promise<number> {
  const projects = await readProjects();
  if (!projects.some((project) => project.id === id))
    throw new RuntimeError("not_found", "项目不存在，可能已被删除。");
  await writeProjects(projects.filter((project) => project.id !== id));
  let unassigned = 0;
  for (const conversation of await allConversations()) {
    if (conversation.projectId !== id) continue;
    conversation.projectId = null;
    await writeConversation(conversation);
    unassigned += 1;
  }
  return unassigned;
}

/** The working folder of a conversation: its project's folder, else the temporary one. */
export async function workingFolder(projectId: string | null): Promise<string> {
  if (projectId) {
    const project = await findProject(projectId);
    if (project) return project.dir;
  }
  const temp = runtimePaths().tempWorkDir;
  await ensurePrivateDir(temp);
  return temp;
}
