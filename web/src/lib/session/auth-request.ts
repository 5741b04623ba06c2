// One request to the server's auth endpoints: JSON, an optional bearer token, never cookies.

export type AuthErrorKind = "network" | "http";

export class AuthRequestError extends Error {
  readonly kind: AuthErrorKind;
  readonly status: number | null;

  constructor(message: string, kind: AuthErrorKind, status: number | null = null) {
    super(message);
    this.name = "AuthRequestError";
    this.kind = kind;
    this.status = status;
  }
}

export type AuthRequest = {
  baseUrl: string;
  path: string;
  method: "GET" | "POST";
  body?: string;
  token?: string | null;
};

function transportMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Sends the request; a transport failure becomes a "network" AuthRequestError. */
export async function sendAuthRequest(
  request: AuthRequest,
  transport: typeof fetch,
  onAnswer: () => void,
): Promise<Response> {
  const headers: Record<string, string> = { accept: "application/json" };
  if (request.body !== undefined) headers["content-type"] = "application/json";
  if (request.token) headers.authorization = `Bearer ${request.token}`;
  let response: Response;
  try {
    response = await transport(`${request.baseUrl}${request.path}`, {
      method: request.method,
      headers,
      body: request.body,
      credentials: "omit",
    });
  } catch (error) {
    throw new AuthRequestError(`无法连接 ${request.baseUrl}：${transportMessage(error)}`, "network");
  }
  onAnswer();
  return response;
}

/** The body as JSON, or null when it is not JSON. */
export async function readJsonBody(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text());
  } catch {
    return null;
  }
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** The refusal text of a sign-in answer: `message`, else `error`, else the status. */
export function signInRefusal(body: unknown, status: number): string {
  const record = typeof body === "object" && body !== null ? (body as Record<string, unknown>) : {};
  return nonEmptyText(record.message) ?? nonEmptyText(record.error) ?? `请求失败（HTTP ${status}）`;
}

/** The token of a sign-in answer: the body's `token`, else the "set-auth-token" header. */
export function signInToken(body: unknown, response: Response): string | null {
  const record = typeof body === "object" && body !== null ? (body as Record<string, unknown>) : {};
  return nonEmptyText(record.token) ?? nonEmptyText(response.headers.get("set-auth-token"));
}
