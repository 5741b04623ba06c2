// Failures a method answers with: a code the interface tells apart, a message for the user,
// optional technical detail.
import type { RuntimeErrorCode } from "@varnel/protocol";

export type ErrorCode = RuntimeErrorCode;

export class RuntimeError extends Error {
  constructor(
    readonly code: ErrorCode,
    message: string,
    readonly detail?: string,
  ) {
    super(message);
    this.name = "RuntimeError";
  }
}

export const badRequest = (message: string): RuntimeError => new RuntimeError("bad_request", message);

export const notConfigured = (): RuntimeError =>
  new RuntimeError("not_configured", "尚未配置可用的模型：请先保存一个服务商的 API key。");
