import { describe, expect, it, vi } from "vitest";
import { AuthRequestError } from "./auth-request";
import { createSessionService } from "./session-service";
import { memoryTokenStore } from "./token-store";

type Call = { url: string; init: RequestInit };
type Answer = Response | Error | ((call: Call) => Response);

/** A transport that records each call and answers from a queue (the last answer repeats). */
function scriptedTransport(...answers: Answer[]) {
  const calls: Call[] = [];
  const transport = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const call = { url: String(input), init: init ?? {} };
    calls.push(call);
    const answer = answers.length > 1 ? answers.shift() : answers[0];
    if (answer instanceof Error) throw answer;
    if (typeof answer === "function") return answer(call);
    return (answer as Response).clone();
  });
  return { calls, transport: transport as unknown as typeof fetch };
}

const json = (status: number, body: unknown, headers: Record<string, string> = {}) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json", ...headers } });

const user = { id: "u1", name: "王老师", email: "wang@school.cn", username: "wang", role: "admin" };

function service(token: string | null, ...answers: Answer[]) {
  const { calls, transport } = scriptedTransport(...answers);
  const store = memoryTokenStore(token);
  const stored: string[] = [];
  const toLogin = vi.fn();
  const session = createSessionService({
    initialToken: token,
    tokenStore: store,
    transport,
    readBaseUrl: () => "http://bank.test/",
    storeBaseUrl: (address) => stored.push(address),
    toLogin,
  });
  return { session, calls, store, stored, toLogin };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("start", () => {
  it.each([
    ["tok", "loading", "tok"],
    ["  ", "unauthenticated", null],
    [null, "unauthenticated", null],
  ])("token %j starts %s", (token, status, held) => {
    const { session } = service(token, json(200, {}));
    expect(session.getState()).toEqual({
      status,
      token: held,
      user: null,
      baseUrl: "http://bank.test",
      error: null,
      errorKind: null,
    });
  });
});

describe("signIn", () => {
  it("sends a trimmed identity to the user-name or e-mail endpoint without a token or cookies", async () => {
    const { session, calls } = service(null, json(200, { token: "t", user }));
    await session.signIn("  wang ", " pw ");
    await session.signIn(" wang@school.cn ", "pw");
    expect(calls.map((c) => [c.url, c.init.body])).toEqual([
      ["http://bank.test/api/auth/sign-in/username", JSON.stringify({ username: "wang", password: " pw " })],
      [
        "http://bank.test/api/auth/sign-in/email",
        JSON.stringify({ email: "wang@school.cn", password: "pw" }),
      ],
    ]);
    const headers = calls[0]?.init.headers as Record<string, string>;
    expect(headers).toEqual({ accept: "application/json", "content-type": "application/json" });
    expect(calls[0]?.init.credentials).toBe("omit");
  });

  it("stores the token and becomes authenticated with the answered user", async () => {
    const { session, store } = service(null, json(200, { token: "t1", user }));
    await expect(session.signIn("wang", "pw")).resolves.toMatchObject({ id: "u1", role: "admin" });
    await flush();
    expect(store.current()).toBe("t1");
    expect(session.getState()).toMatchObject({ status: "authenticated", token: "t1", error: null });
  });

  it("takes the token from the set-auth-token header and makes a user from the identity", async () => {
    const { session } = service(null, json(200, {}, { "set-auth-token": "from-header" }));
    const signedIn = await session.signIn("li", "pw");
    expect(signedIn).toEqual({ id: "li", name: "li", username: "li", email: null, image: null, role: null });
    expect(session.token()).toBe("from-header");
    const byMail = service(null, json(200, { token: "x" }));
    await expect(byMail.session.signIn("a@b.cn", "pw")).resolves.toMatchObject({
      id: "a@b.cn",
      username: null,
    });
  });

  it.each([
    ["", "pw", null, "请输入用户名或邮箱"],
    ["wang", "", null, "请输入密码"],
    ["wang", "pw", json(401, { message: "用户名或密码错误", error: "x" }), "用户名或密码错误"],
    ["wang", "pw", json(400, { error: "账号已停用" }), "账号已停用"],
    ["wang", "pw", new Response("<html>", { status: 502 }), "请求失败（HTTP 502）"],
    [
      "wang",
      "pw",
      json(200, { user }),
      "登录响应里没有会话令牌：请确认 web 端已启用 better-auth 的 bearer 插件。",
    ],
  ])(
    "refuses %j / %j with its message and leaves the state alone",
    async (identity, password, answer, message) => {
      const { session } = service(null, answer ?? json(200, {}));
      const before = session.getState();
      const failure = await session.signIn(identity, password).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(AuthRequestError);
      expect(failure).toMatchObject({ message, kind: "http" });
      expect(session.getState()).toBe(before);
    },
  );

  it("reports an unreachable server as a network failure naming the address", async () => {
    const { session } = service(null, new TypeError("Failed to fetch"));
    await expect(session.signIn("wang", "pw")).rejects.toMatchObject({
      kind: "network",
      message: "无法连接 http://bank.test：Failed to fetch",
    });
  });
});

describe("refreshSession and the session check", () => {
  it("verifies a stored token once, however many guards wait", async () => {
    const { session, calls } = service("tok", json(200, { user }));
    await Promise.all([session.sessionCheck(), session.sessionCheck(), session.sessionCheck()]);
    expect(calls).toHaveLength(1);
    expect(calls[0]?.init.headers).toMatchObject({ authorization: "Bearer tok" });
    expect(session.getState()).toMatchObject({ status: "authenticated", user: { id: "u1" } });
  });

  it.each([
    [401, {}, null],
    [403, {}, null],
    [200, { session: null }, null],
    [500, {}, "会话校验失败（HTTP 500）"],
  ])("a %i answer signs out and removes the token (error %j)", async (status, body, error) => {
    const { session, store } = service("tok", json(status, body));
    await session.sessionCheck();
    await flush();
    expect(store.current()).toBeNull();
    expect(session.getState()).toMatchObject({
      status: "unauthenticated",
      token: null,
      error,
      errorKind: error ? "http" : null,
    });
  });

  it("starts offline with a stored token signed in, and the first server answer clears the error", async () => {
    const { session, store } = service("tok", new TypeError("Failed to fetch"), json(200, { token: "n" }));
    await session.sessionCheck();
    expect(session.getState()).toMatchObject({
      status: "authenticated",
      token: "tok",
      user: null,
      error: "无法连接 http://bank.test：Failed to fetch",
      errorKind: "network",
    });
    expect(store.current()).toBe("tok");
    session.onConnected();
    expect(session.getState()).toMatchObject({ status: "authenticated", error: null, errorKind: null });
  });

  it("keeps an http failure when the connection-success signal comes", async () => {
    const { session } = service("tok", json(500, {}));
    await session.sessionCheck();
    session.onConnected();
    expect(session.getState().errorKind).toBe("http");
  });

  it("ignores a session answer that arrives after the user signed out", async () => {
    let answer: (r: Response) => void = () => {};
    const pending = new Promise<Response>((resolve) => {
      answer = resolve;
    });
    const slow = createSessionService({
      initialToken: "tok",
      tokenStore: memoryTokenStore("tok"),
      transport: (async (url: RequestInfo | URL) =>
        String(url).endsWith("/get-session") ? pending : json(200, {})) as typeof fetch,
      readBaseUrl: () => "http://bank.test",
      storeBaseUrl: () => {},
    });
    const check = slow.sessionCheck();
    await slow.signOut();
    answer(json(200, { user }));
    await check;
    expect(slow.getState()).toMatchObject({ status: "unauthenticated", user: null });
  });
});

describe("signOut, the unauthorised hook and the server address", () => {
  it("tells the server, forgets the token even when the server is gone, then opens the sign-in page", async () => {
    const { session, calls, store, toLogin } = service("tok", new TypeError("offline"));
    await session.onUnauthorized();
    expect(calls[0]).toMatchObject({ url: "http://bank.test/api/auth/sign-out", init: { body: "{}" } });
    await flush();
    expect(store.current()).toBeNull();
    expect(session.getState()).toMatchObject({
      status: "unauthenticated",
      token: null,
      user: null,
      error: null,
    });
    expect(toLogin).toHaveBeenCalledOnce();
  });

  it("saving the same address keeps the session; another address signs out and verifies again", async () => {
    const { session, calls, stored } = service("tok", json(200, { user }));
    await session.sessionCheck();
    expect(session.updateBaseUrl("bank.test//")).toBe("http://bank.test");
    expect(session.getState().status).toBe("authenticated");
    expect(session.updateBaseUrl("  ")).toBe("http://localhost:3000");
    expect(stored).toEqual(["http://bank.test", "http://localhost:3000"]);
    expect(session.getState()).toMatchObject({
      status: "unauthenticated",
      token: null,
      baseUrl: "http://localhost:3000",
    });
    await session.sessionCheck();
    expect(calls).toHaveLength(1); // no token left: nothing to verify, but the check ran again
    expect(session.getState().status).toBe("unauthenticated");
  });
});
