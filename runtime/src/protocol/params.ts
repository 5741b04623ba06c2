// Reading a method's params: each accessor either returns a value of the right type or throws
// bad_request naming the key, so handlers never see malformed input.
import { badRequest, RuntimeError } from "./errors";

export type Params = Record<string, unknown>;

export function asParams(value: unknown): Params {
  if (value === undefined || value === null) return {};
  if (typeof value !== "object" || Array.isArray(value)) throw badRequest("params 必须是对象");
  return value as Params;
}

export function requireString(params: Params, key: string, options: { allowEmpty?: boolean } = {}): string {
  const value = params[key];
  if (typeof value !== "string") throw badRequest(`缺少参数 ${key}（文本）`);
  if (!options.allowEmpty && value.trim() === "") throw badRequest(`参数 ${key} 不能为空`);
  return value;
}

export function optionalString(params: Params, key: string): string | undefined {
  const value = params[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw badRequest(`参数 ${key} 必须是文本`);
  return value;
}

export function requireBoolean(params: Params, key: string): boolean {
  const value = params[key];
  if (typeof value !== "boolean") throw badRequest(`缺少参数 ${key}（布尔值）`);
  return value;
}

export function optionalRecord(params: Params, key: string): Params | undefined {
  const value = params[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "object" || Array.isArray(value)) throw badRequest(`参数 ${key} 必须是对象`);
  return value as Params;
}

export function requireStringList(params: Params, key: string): string[] {
  const value = params[key];
  if (!Array.isArray(value) || !value.every((item) => typeof item === "string")) {
    throw badRequest(`参数 ${key} 必须是文本列表`);
  }
  return value as string[];
}

/**
 * A list of objects, each read by `read` with the same accessors; a refusal of one item names
 * the list and the item's position.
 */
export function requireRecordList<T>(params: Params, key: string, read: (item: Params) => T): T[] {
  const value = params[key];
  if (!Array.isArray(value)) throw badRequest(`缺少参数 ${key}（列表）`);
  return value.map((item, index) => {
    const position = `参数 ${key} 的第 ${index + 1} 项`;
    if (typeof item !== "object" || item === null || Array.isArray(item)) {
      throw badRequest(`${position}必须是对象`);
    }
    try {
      return read(item as Params);
    } catch (error) {
      if (error instanceof RuntimeError && error.code === "bad_request") {
        throw badRequest(`${position}：${error.message}`);
      }
      throw error;
    }
  });
}

const ID_PATTERN = /^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$/;

/** Ids name files on disk: only letters, digits, "-" and "_" are accepted. */
export function requireId(params: Params, key: string): string {
  const value = requireString(params, key);
  if (!ID_PATTERN.test(value)) throw badRequest(`参数 ${key} 不是有效的 id`);
  return value;
}

export function isValidId(value: string): boolean {
  return ID_PATTERN.test(value);
}
