export { type AuthErrorKind, AuthRequestError } from "./auth-request";
export { appNavigator, type Navigator, registerNavigator } from "./navigator";
export { SessionProvider, useSessionService, useSessionState } from "./session-context";
export {
  createSessionService,
  type SessionService,
  type SessionServiceOptions,
  type SessionState,
  type SessionStatus,
} from "./session-service";
export { displayName, isAdmin, readSessionUser, type SessionUser } from "./session-user";
export {
  browserTokenStore,
  desktopTokenStore,
  memoryTokenStore,
  SESSION_TOKEN_KEY,
  type TokenStore,
} from "./token-store";
