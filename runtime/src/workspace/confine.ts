// Paths confined to a working folder: a path is accepted only when it, and every symbolic link
// on the way to it, resolves inside the folder.
import { lstat, realpath } from "node:fs/promises";
import { dirname, isAbsolute, join, relative, resolve, sep } from "node:path";

export class OutsideFolderError extends Error {
  constructor(requested: string) {
    super(`路径「${requested}」超出了工作目录，已拒绝。`);
  }
}

export const isInside = (root: string, target: string): boolean => {
  const rel = relative(root, target);
  return rel === "" || (!rel.startsWith(`..${sep}`) && rel !== ".." && !isAbsolute(rel));
};

/** The real path for `requested` (relative to root, or absolute inside it); throws when outside. */
export async function confinedPath(root: string, requested: string): Promise<string> {
  if (requested.includes("\0")) throw new OutsideFolderError(requested);
  const realRoot = await realpath(root);
  let target = resolve(realRoot, requested);
  if (isAbsolute(requested) && !isInside(realRoot, target) && isInside(resolve(root), target)) {
    target = join(realRoot, relative(resolve(root), target));
  }
  if (!isInside(realRoot, target)) throw new OutsideFolderError(requested);
  let probe = target;
  for (;;) {
    try {
      const real = await realpath(probe);
      if (!isInside(realRoot, real)) throw new OutsideFolderError(requested);
      return probe === target ? real : join(real, relative(probe, target));
    } catch (error) {
      if (error instanceof OutsideFolderError) throw error;
      if ((error as NodeJS.ErrnoException).code !== "ENOENT") throw error;
      // A dangling symbolic link would let a write land wherever it points.
      const exists = await lstat(probe).then(
        () => true,
        () => false,
      );
      if (exists) throw new OutsideFolderError(requested);
      const parent = dirname(probe);
      if (parent === probe) throw new OutsideFolderError(requested);
      probe = parent;
    }
  }
}

/** The path relative to root, with "/" separators, for answers. */
export const relativeName = (realRoot: string, path: string): string =>
  relative(realRoot, path).split(sep).join("/");
