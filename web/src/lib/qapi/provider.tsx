// Places one QApi at the root of the interface; screens take it with useQApi.
import type { QueryClient } from "@tanstack/react-query";
import { createContext, type ReactNode, useContext } from "react";
import type { QApi } from "./types";

const QApiContext = createContext<QApi | null>(null);

export const MISSING_QAPI_MESSAGE =
  "useQApi() 必须在 <QApiProvider> 内使用：请确认应用根节点注入了 QApi 实现。";

export function QApiProvider({ qApi, children }: { qApi: QApi; children: ReactNode }) {
  return <QApiContext.Provider value={qApi}>{children}</QApiContext.Provider>;
}

export function useQApi(): QApi {
  const qApi = useContext(QApiContext);
  if (!qApi) throw new Error(MISSING_QAPI_MESSAGE);
  return qApi;
}

/** What the router's shared context carries for the bank. */
export type BankRouterContext = { qApi: QApi; queryClient: QueryClient };
