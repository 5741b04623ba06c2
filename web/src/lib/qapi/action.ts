// Runs one server write for a screen: toast its success or its error text; the failure goes no further.
import { toast } from "sonner";
import type { BaseRevision } from "@/lib/records";
import { isRevisionConflict, type QApiError } from "./error";

export const DEFAULT_ERROR_TEXT = "请求失败";

/** The failure's own message, else the fallback. */
export function errorText(error: unknown, fallback: string = DEFAULT_ERROR_TEXT): string {
  if (typeof error === "string") return error.trim() !== "" ? error : fallback;
  if (typeof error === "object" && error !== null && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string" && message.trim() !== "") return message;
  }
  return fallback;
}

export type Notifier = { success: (text: string) => void; error: (text: string) => void };

const sonnerNotifier: Notifier = {
  success: (text) => {
    toast.success(text);
  },
  error: (text) => {
    toast.error(text);
  },
};

export type ActionOptions<T> = {
  /** The write itself. */
  run: () => Promise<T>;
  /** Shown as a success toast when given. */
  success?: string | ((result: T) => string | undefined);
  /** Awaited after success, usually the invalidation of the keys the write can change. */
  followUp?: (result: T) => unknown;
  /** The error text when the failure carries no message. */
  fallback?: string;
  /**
   * Awaited after the error is shown, when the write was refused because the record moved past the
   * revision it was made from: usually the reload of that record, so the screen shows theirs. The
   * error's `current` is the record as now stored.
   */
  onConflict?: (error: QApiError) => unknown;
  notifier?: Notifier;
};

/** Resolves with the write's result, or with undefined after showing its error. */
export async function runAction<T>(options: ActionOptions<T>): Promise<T | undefined> {
  const notifier = options.notifier ?? sonnerNotifier;
  try {
    const result = await options.run();
    const text = typeof options.success === "function" ? options.success(result) : options.success;
    if (text) notifier.success(text);
    await options.followUp?.(result);
    return result;
  } catch (error) {
    notifier.error(errorText(error, options.fallback));
    if (isRevisionConflict(error)) await options.onConflict?.(error);
    return undefined;
  }
}

/** The arguments with `baseRevision` when the revision read is known (a server without revisions gives none). */
export function withBaseRevision<T extends object>(args: T, revision: number | undefined): T & BaseRevision {
  return revision === undefined ? args : { ...args, baseRevision: revision };
}
