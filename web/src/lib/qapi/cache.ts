// The one read cache of the interface and its fixed settings.
import { QueryClient } from "@tanstack/react-query";

export const FRESH_FOR_MS = 30_000;
export const UNUSED_DROPPED_AFTER_MS = 5 * 60_000;
export const READ_RETRY_DELAY_MS = 1_000;

export function createBankQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: FRESH_FOR_MS,
        gcTime: UNUSED_DROPPED_AFTER_MS,
        refetchOnMount: true,
        refetchOnWindowFocus: false,
        retry: 1,
        retryDelay: READ_RETRY_DELAY_MS,
      },
      mutations: { retry: false },
    },
  });
}
