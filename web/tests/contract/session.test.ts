// @vitest-environment node
/// <reference types="node" />
// The session service and the HTTP QApi against a running varnel-server: sign-in by user name
// and by e-mail, the session read, sign-out, and a 401 leading to sign-out.

import { freePort } from "@varnel/test-support/processes";
import { ADMIN, type RunningServer, startServer } from "@varnel/test-support/varnel-server";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createHttpQApi, QApiError } from "@/lib/qapi";
import { AuthRequestError, createSessionService, memoryTokenStore } from "@/lib/session";

const ADMIN_EMAIL = ADMIN.email;
const ADMIN_PASSWORD = ADMIN.password;
let server: RunningServer;

beforeAll(async () => {
  // The first admin is created from an e-mail, so the account has both it and the user name "admin".
  server = await startServer();
}, 30_000);

afterAll(async () => {
  await server?.stop();
});

function session(initialToken: string | null = null, baseUrl = server.url) {
  const store = memoryTokenStore(initialToken);
  const toLogin = vi.fn();
  const service = createSessionService({
    initialToken,
    tokenStore: store,
    readBaseUrl: () => `${baseUrl}/`,
    storeBaseUrl: () => {},
    toLogin,
  });
  return { service, store, toLogin };
}

const readSession = (token: string) =>
  fetch(`${server.url}/api/auth/get-session`, { headers: { authorization: `Bearer ${token}` } });

describe("sign-in", () => {
  it.each([["admin"], [ADMIN_EMAIL], [`  ${ADMIN_EMAIL} `]])("signs in as %j", async (identity) => {
    const { service, store } = session();
    const user = await service.signIn(identity, ADMIN_PASSWORD);
    expect(user).toMatchObject({ username: "admin", email: ADMIN_EMAIL, role: "admin" });
    expect(service.getState()).toMatchObject({ status: "authenticated", error: null });
    const token = service.token();
    expect(token).toBeTruthy();
    await vi.waitFor(() => expect(store.current()).toBe(token));
    expect((await readSession(token as string)).status).toBe(200);
  });

  it("refuses a wrong password with the server's message and keeps the state", async () => {
    const { service } = session();
    const failure = await service.signIn("admin", "not-the-password").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(AuthRequestError);
    expect(failure).toMatchObject({ kind: "http", status: 401 });
    expect((failure as Error).message).not.toBe("");
    expect(service.getState()).toMatchObject({ status: "unauthenticated", token: null, error: null });
  });

  it("reports a server that is not listening as a network failure", async () => {
    const port = await freePort();
    const { service } = session(null, `http://127.0.0.1:${port}`);
    await expect(service.signIn("admin", ADMIN_PASSWORD)).rejects.toMatchObject({ kind: "network" });
    await expect(service.signIn("admin", ADMIN_PASSWORD)).rejects.toThrow(
      `无法连接 http://127.0.0.1:${port}：`,
    );
  });
});

describe("session", () => {
  it("verifies a stored token and reads the user", async () => {
    const first = session();
    await first.service.signIn("admin", ADMIN_PASSWORD);
    const restarted = session(first.service.token());
    expect(restarted.service.getState().status).toBe("loading");
    await restarted.service.sessionCheck();
    expect(restarted.service.getState()).toMatchObject({
      status: "authenticated",
      user: { username: "admin", role: "admin" },
    });
  });

  it("drops a token the server does not know, silently", async () => {
    const { service, store } = session("no-such-token");
    await service.sessionCheck();
    expect(service.getState()).toMatchObject({ status: "unauthenticated", token: null, error: null });
    await vi.waitFor(() => expect(store.current()).toBeNull());
  });

  it("signs out on the server: the old token no longer opens a session", async () => {
    const { service } = session();
    await service.signIn("admin", ADMIN_PASSWORD);
    const token = service.token() as string;
    await service.signOut();
    expect(service.getState()).toMatchObject({ status: "unauthenticated", token: null });
    expect((await readSession(token)).status).toBe(401);
  });

  it("signs out and opens the sign-in page when a bank operation answers 401", async () => {
    const { service, toLogin } = session();
    await service.signIn("admin", ADMIN_PASSWORD);
    const token = service.token() as string;
    // The token dies on the server (signed out elsewhere).
    await fetch(`${server.url}/api/auth/sign-out`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: "{}",
    });
    const qApi = createHttpQApi({
      baseUrl: service.baseUrl,
      token: service.token,
      onUnauthorized: () => void service.onUnauthorized(),
      onConnected: service.onConnected,
    });
    const failure = await qApi.getCategories().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(QApiError);
    expect(failure).toMatchObject({ status: 401, code: "unauthorized" });
    await vi.waitFor(() => expect(toLogin).toHaveBeenCalledOnce());
    expect(service.getState()).toMatchObject({ status: "unauthenticated", token: null, user: null });
  });
});
