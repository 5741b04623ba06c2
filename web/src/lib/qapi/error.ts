// The failure of a bank request: the server's message, a code from its status, and the status.

export type QApiErrorCode =
  "unauthorized" | "forbidden" | "not_found" | "invalid_input" | "conflict" | "server_error";

export class QApiError extends Error {
  override readonly name = "QApiError";
  readonly code: QApiErrorCode;
  readonly status: number;
  /** A 409's `current`: the record as it is now stored, when the answer carried it. */
  current?: unknown;

  constructor(message: string, code: QApiErrorCode, status: number) {
    super(message);
    this.code = code;
    this.status = status;
  }

  get isAuthError(): boolean {
    return this.code === "unauthorized" || this.code === "forbidden";
  }
}

export function isQApiError(value: unknown): value is QApiError {
  return value instanceof QApiError;
}

export function codeForStatus(status: number): QApiErrorCode {
  switch (status) {
    case 401:
      return "unauthorized";
    case 403:
      return "forbidden";
    case 404:
      return "not_found";
    case 400:
    case 422:
      return "invalid_input";
    case 409:
      return "conflict";
    default:
      return "server_error";
  }
}

/** The body's `error` text when it is JSON with a non-empty one, else "请求失败（status）". */
export function messageFromErrorBody(body: string, status: number): string {
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === "object" && parsed !== null && "error" in parsed) {
      const error = (parsed as { error: unknown }).error;
      if (typeof error === "string" && error !== "") return error;
    }
  } catch {
    // not JSON: fall through to the status text
  }
  return `请求失败（${status}）`;
}

/** The `current` record of a 409 body, or undefined when the body holds none. */
export function currentFromErrorBody(body: string): unknown {
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === "object" && parsed !== null && "current" in parsed) {
      const current = (parsed as { current: unknown }).current;
      return typeof current === "object" && current !== null ? current : undefined;
    }
  } catch {
    // not JSON: no record
  }
  return undefined;
}

/**
 * Whether the failure is a write refused because the record moved past the revision it was made from:
 * a 409 that carries the current record (other 409s carry none).
 */
export function isRevisionConflict(error: unknown): error is QApiError {
  return isQApiError(error) && error.status === 409 && error.current !== undefined;
}

/** The record a conflict answered with, when it looks like one of `T` (has a string `id`). */
export function conflictCurrent<T extends { id: string }>(error: unknown): T | undefined {
  if (!isRevisionConflict(error)) return undefined;
  const current = error.current;
  if (typeof current !== "object" || current === null) return undefined;
  return typeof (current as { id?: unknown }).id === "string" ? (current as T) : undefined;
}
