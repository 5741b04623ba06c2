// Moves images into the server's media store, by file or by address, and answers their key and address.
import { resolveBaseUrl } from "@/lib/qapi/http";
import { trimBase } from "@/lib/qapi/routes";
import type { ServerConnectionConfig } from "@/lib/qapi/types";

export type UploadResult = { key: string; url: string };

export type MediaClient = {
  uploadImage(file: Blob): Promise<UploadResult>;
  uploadImageByUrl(address: string): Promise<UploadResult>;
  /** The base address as it was when the client was created. */
  readonly apiBaseUrl: string;
};

const DETAIL_LIMIT = 500;

function failureText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

async function readText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}

function errorDetail(body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === "object" && parsed !== null) {
      const error = (parsed as { error?: unknown }).error;
      if (error) return String(error);
    }
  } catch {
    // not JSON: the raw text stands
  }
  return body.slice(0, DETAIL_LIMIT);
}

/** Stored images: addresses under "/api/media/", on their own or behind the client's base address. */
export function isMediaUrl(address: string, baseUrl: string): boolean {
  return address.startsWith("/api/media/") || address.startsWith(`${trimBase(baseUrl)}/api/media/`);
}

/**
 * A 401 is not special here: it fails like any other status and does not sign out.
 * `onUnauthorized` of the shared config is therefore ignored.
 */
export function createMediaClient(config: ServerConnectionConfig): MediaClient {
  const transport = config.fetch ?? ((input, init) => globalThis.fetch(input, init));

  async function upload(path: string, body: BodyInit, contentType?: string): Promise<UploadResult> {
    const url = trimBase(resolveBaseUrl(config.baseUrl)) + path;
    const headers: Record<string, string> = {};
    if (contentType) headers["content-type"] = contentType;
    const token = config.token ? await config.token() : null;
    if (token) headers.authorization = `Bearer ${token}`;

    let response: Response;
    try {
      response = await transport(url, { method: "POST", headers, body, credentials: "omit" });
    } catch (error) {
      throw new Error(
        `上传请求失败：${url}\n原因：${failureText(error)}\n请检查服务器地址、登录状态和网络。`,
        { cause: error },
      );
    }
    config.onConnected?.();

    if (!response.ok) {
      const detail = errorDetail(await readText(response));
      const head = `上传失败（HTTP ${response.status} ${response.statusText}）`;
      throw new Error(detail === "" ? head : `${head}\n${detail}`);
    }

    let answer: unknown;
    try {
      answer = await response.json();
    } catch (error) {
      throw new Error(`上传响应不是 JSON：${error instanceof Error ? error.message : String(error)}`);
    }
    const { key, url: address } = (answer ?? {}) as { key?: unknown; url?: unknown };
    if (typeof key !== "string" || typeof address !== "string") throw new Error("上传响应格式不正确");
    return { key, url: address };
  }

  return {
    apiBaseUrl: resolveBaseUrl(config.baseUrl),
    uploadImage(file) {
      const form = new FormData();
      form.append("file", file);
      return upload("/api/media/upload", form);
    },
    uploadImageByUrl(address) {
      return upload("/api/media/upload-by-url", JSON.stringify({ url: address }), "application/json");
    },
  };
}
