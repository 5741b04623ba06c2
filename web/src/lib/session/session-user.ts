// The signed-in user as the server's auth answers describe it.

export type SessionUser = {
  id: string;
  name: string | null;
  email: string | null;
  username: string | null;
  image: string | null;
  role: string | null;
};

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** Reads `body.user`; only an object with a non-empty text `id` counts as a user. */
export function readSessionUser(body: unknown): SessionUser | null {
  if (typeof body !== "object" || body === null) return null;
  const user = (body as { user?: unknown }).user;
  if (typeof user !== "object" || user === null) return null;
  const record = user as Record<string, unknown>;
  const id = textOrNull(record.id);
  if (id === null) return null;
  return {
    id,
    name: textOrNull(record.name),
    email: textOrNull(record.email),
    username: textOrNull(record.username),
    image: textOrNull(record.image),
    role: textOrNull(record.role),
  };
}

export function displayName(user: SessionUser | null): string {
  if (!user) return "未登录";
  return user.name ?? user.username ?? user.email ?? user.id;
}

export function isAdmin(user: SessionUser | null): boolean {
  return user?.role === "admin";
}
