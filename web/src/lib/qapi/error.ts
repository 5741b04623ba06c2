// The failure of a bank request: the server's message, a code from its status, and the status.

export type QApiErrorCode =
  "unauthorized" | "forbidden" | "not_found" | "invalid_input" | "conflict" | "server_error";

export class QApiError extends Error {
  override readonly name = "QApiError";
  readonly code: QApiErrorCode;
  readonly status: number;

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
