// The interface's error for every AI failure, and the texts the AI screens show for it.

export class AiRuntimeError extends Error {
  override readonly name = "AiRuntimeError";
  readonly code: string;
  /** Further technical detail; kept, never displayed. */
  readonly detail?: string;

  constructor(code: string, message: string, detail?: string) {
    super(message);
    this.code = code;
    if (detail !== undefined) this.detail = detail;
  }

  get isNotConfigured(): boolean {
    return this.code === "not_configured";
  }

  get isHostError(): boolean {
    return this.code === "host_error";
  }
}

/** Normalises any rejection of a host command: failure records keep their code, anything else is "internal". */
export function toAiRuntimeError(value: unknown): AiRuntimeError {
  if (value instanceof AiRuntimeError) return value;
  if (typeof value === "object" && value !== null && "message" in value) {
    const record = value as { code?: unknown; message: unknown; detail?: unknown };
    const code = record.code !== undefined && record.code !== null ? String(record.code) : "internal";
    const detail = typeof record.detail === "string" ? record.detail : undefined;
    return new AiRuntimeError(code, String(record.message), detail);
  }
  return new AiRuntimeError("internal", String(value));
}

export const NOT_CONFIGURED_TEXT =
  "尚未配置可用的模型。请先在「设置 → AI」中完成 Pi 的 provider 与模型配置。";
export const HOST_ERROR_TEXT =
  "本地 AI 运行时不可用（内置 Node 未能启动）。安装包可能不完整，请重新安装；开发环境请先运行 pnpm sidecar:build 与 pnpm node:fetch。";

/** The user-facing text of an AI failure. */
export function aiErrorMessage(error: AiRuntimeError): string {
  switch (error.code) {
    case "not_configured":
      return NOT_CONFIGURED_TEXT;
    case "host_error":
      return HOST_ERROR_TEXT;
    case "bad_request":
      return `请求无效：${error.message}`;
    case "cancelled":
      return "任务已取消。";
    case "model_error":
      return `模型调用失败：${error.message}`;
    default:
      return error.message;
  }
}

/** How every AI screen shows a failure: the AI text for an AiRuntimeError, the plain text of anything else. */
export function describeAiFailure(error: unknown): string {
  if (error instanceof AiRuntimeError) return aiErrorMessage(error);
  if (error instanceof Error) return error.message;
  return String(error);
}
