// React access to the one session service of the interface.
import { createContext, type ReactNode, useContext, useSyncExternalStore } from "react";
import type { SessionService, SessionState } from "./session-service";

const SessionContext = createContext<SessionService | null>(null);

export function SessionProvider({ service, children }: { service: SessionService; children: ReactNode }) {
  return <SessionContext.Provider value={service}>{children}</SessionContext.Provider>;
}

export function useSessionService(): SessionService {
  const service = useContext(SessionContext);
  if (!service) throw new Error("useSessionService() needs a <SessionProvider> above it");
  return service;
}

export function useSessionState(): SessionState {
  const service = useSessionService();
  return useSyncExternalStore(service.subscribe, service.getState, service.getState);
}
