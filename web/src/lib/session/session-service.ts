// The session with the question-bank server: one observable state, sign-in and sign-out, the
// shared session check, the unauthorised hook and the connection-success signal.
import { currentServerAddress, normaliseBaseUrl, storeServerAddress } from "@/lib/server-address";
import {
  type AuthErrorKind,
  AuthRequestError,
  readJsonBody,
  sendAuthRequest,
  signInRefusal,
  signInToken,
} from "./auth-request";
import { appNavigator } from "./navigator";
import { readSessionUser, type SessionUser } from "./session-user";
import type { TokenStore } from "./token-store";

export type SessionStatus = "loading" | "authenticated" | "unauthenticated";

export type SessionState = {
  status: SessionStatus;
  token: string | null;
  user: SessionUser | null;
  baseUrl: string;
  error: string | null;
  errorKind: AuthErrorKind | null;
};

export type SessionServiceOptions = {
  /** The token loaded from the token store at start (blank counts as none). */
  initialToken: string | null;
  tokenStore: TokenStore;
  transport?: typeof fetch;
  readBaseUrl?: () => string;
  storeBaseUrl?: (address: string) => void;
  /** Called by the unauthorised hook once the sign-out has finished. */
  toLogin?: () => void;
};

export type SessionService = {
  getState(): SessionState;
  subscribe(listener: () => void): () => void;
  signIn(identity: string, password: string): Promise<SessionUser>;
  signOut(): Promise<void>;
  refreshSession(): Promise<void>;
  updateBaseUrl(address: string): string;
  baseUrl(): string;
  token(): string | null;
  /** Waits for the one verification of this start (shared by every route guard). */
  sessionCheck(): Promise<void>;
  /** A 401 from the server: sign out, then open the sign-in page. */
  onUnauthorized(): Promise<void>;
  /** Any answer from the server: clears a standing network failure. */
  onConnected(): void;
};

export function createSessionService(options: SessionServiceOptions): SessionService {
  const transport = options.transport ?? ((input, init) => globalThis.fetch(input, init));
  const storeBaseUrl = options.storeBaseUrl ?? storeServerAddress;
  const tokenStore = options.tokenStore;
  const initialToken = options.initialToken?.trim() ? options.initialToken : null;

  let state: SessionState = {
    status: initialToken ? "loading" : "unauthenticated",
    token: initialToken,
    user: null,
    baseUrl: normaliseBaseUrl((options.readBaseUrl ?? currentServerAddress)()),
    error: null,
    errorKind: null,
  };
  // Bumped on every change that makes a running session read stale (sign-in, sign-out, address).
  let generation = 0;
  let check: Promise<void> | null = null;
  const listeners = new Set<() => void>();

  const setState = (patch: Partial<SessionState>) => {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  };

  const onConnected = () => {
    if (state.errorKind === "network") setState({ error: null, errorKind: null });
  };

  const request = (path: string, method: "GET" | "POST", body?: string, token?: string | null) =>
    sendAuthRequest({ baseUrl: state.baseUrl, path, method, body, token }, transport, onConnected);

  const forgetToken = () => {
    void tokenStore.remove().catch(() => undefined);
  };

  async function readSession(token: string): Promise<SessionUser | null> {
    const response = await request("/api/auth/get-session", "GET", undefined, token);
    if (response.status === 401 || response.status === 403) return null;
    if (!response.ok) {
      throw new AuthRequestError(`会话校验失败（HTTP ${response.status}）`, "http", response.status);
    }
    return readSessionUser(await readJsonBody(response));
  }

  async function refreshSession(): Promise<void> {
    const token = state.token;
    if (!token) {
      setState({ status: "unauthenticated", token: null, user: null });
      return;
    }
    const started = ++generation;
    setState({ status: "loading", error: null, errorKind: null });
    try {
      const user = await readSession(token);
      if (started !== generation) return;
      if (user) {
        setState({ status: "authenticated", user, error: null, errorKind: null });
      } else {
        forgetToken();
        setState({ status: "unauthenticated", token: null, user: null, error: null, errorKind: null });
      }
    } catch (error) {
      if (started !== generation) return;
      const failure =
        error instanceof AuthRequestError ? error : new AuthRequestError(String(error), "http", null);
      if (failure.kind === "network") {
        setState({ status: "authenticated", error: failure.message, errorKind: "network" });
      } else {
        forgetToken();
        setState({
          status: "unauthenticated",
          token: null,
          user: null,
          error: failure.message,
          errorKind: "http",
        });
      }
    }
  }

  async function signIn(identity: string, password: string): Promise<SessionUser> {
    const trimmed = identity.trim();
    if (trimmed === "") throw new AuthRequestError("请输入用户名或邮箱", "http");
    if (password === "") throw new AuthRequestError("请输入密码", "http");
    const byEmail = trimmed.includes("@");
    const body = byEmail ? { email: trimmed, password } : { username: trimmed, password };
    const path = byEmail ? "/api/auth/sign-in/email" : "/api/auth/sign-in/username";
    const response = await request(path, "POST", JSON.stringify(body));
    const answer = await readJsonBody(response);
    if (!response.ok)
      throw new AuthRequestError(signInRefusal(answer, response.status), "http", response.status);
    const token = signInToken(answer, response);
    if (!token) {
      throw new AuthRequestError(
        "登录响应里没有会话令牌：请确认 web 端已启用 better-auth 的 bearer 插件。",
        "http",
        response.status,
      );
    }
    const user = readSessionUser(answer) ?? {
      id: trimmed,
      name: trimmed,
      email: null,
      username: byEmail ? null : trimmed,
      image: null,
      role: null,
    };
    generation++;
    void tokenStore.save(token).catch(() => undefined);
    setState({ status: "authenticated", token, user, error: null, errorKind: null });
    return user;
  }

  async function signOut(): Promise<void> {
    const token = state.token;
    generation++;
    if (token) {
      try {
        await request("/api/auth/sign-out", "POST", "{}", token);
      } catch {
        // the server is told when it can be; the local sign-out happens regardless
      }
    }
    forgetToken();
    setState({ status: "unauthenticated", token: null, user: null, error: null, errorKind: null });
  }

  function updateBaseUrl(address: string): string {
    const next = normaliseBaseUrl(address);
    storeBaseUrl(next);
    if (next === state.baseUrl) return next;
    generation++;
    check = null;
    forgetToken();
    setState({
      status: "unauthenticated",
      token: null,
      user: null,
      baseUrl: next,
      error: null,
      errorKind: null,
    });
    return next;
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    signIn,
    signOut,
    refreshSession,
    updateBaseUrl,
    baseUrl: () => state.baseUrl,
    token: () => state.token,
    sessionCheck() {
      check ??= refreshSession();
      return check;
    },
    async onUnauthorized() {
      await signOut();
      (options.toLogin ?? (() => appNavigator().toLogin()))();
    },
    onConnected,
  };
}
