// The similarity searches as cached reads: one question's matches (the editor), and the closest bank
// match of each question in a list (an import, a skill's drafts). Typing never waits for them: the
// editor hands in a value that settles a moment after the last key.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useQApi } from "@/lib/qapi/provider";
import type { SimilarQuestion, SimilarRequest } from "@/lib/qapi/similarity";
import type { QApi } from "@/lib/qapi/types";

/** The value as it was `delayMs` after its last change. */
export function useSettledValue<T>(value: T, delayMs: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs]);
  return settled;
}

export const similarKeys = {
  one: (body: SimilarRequest) => ["similar", JSON.stringify(body)] as const,
  closest: (bodies: readonly SimilarRequest[]) => ["similar-closest", JSON.stringify(bodies)] as const,
};

/** The matches of one question; nothing is asked while `body` is null. */
export function useSimilarQuestions(body: SimilarRequest | null) {
  const qApi = useQApi();
  return useQuery({
    queryKey: body === null ? ["similar", null] : similarKeys.one(body),
    queryFn: async () => (body === null ? [] : (await qApi.findSimilarQuestions(body)).items),
    enabled: body !== null,
    staleTime: 10_000,
    // A failed check says nothing rather than standing in the way of the work.
    retry: false,
  });
}

/** At most this many searches at once for a list. */
const PARALLEL_SEARCHES = 3;

/** Each body's closest match (or null), in order; a failed search counts as no match. */
export async function closestMatches(
  qApi: Pick<QApi, "findSimilarQuestions">,
  bodies: readonly (SimilarRequest | null)[],
): Promise<(SimilarQuestion | null)[]> {
  const results: (SimilarQuestion | null)[] = bodies.map(() => null);
  let next = 0;
  const worker = async () => {
    while (next < bodies.length) {
      const index = next;
      next += 1;
      const body = bodies[index];
      if (body === null || body === undefined) continue;
      try {
        const answer = await qApi.findSimilarQuestions({ ...body, limit: 1 });
        results[index] = answer.items[0] ?? null;
      } catch {
        results[index] = null;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(PARALLEL_SEARCHES, bodies.length) }, worker));
  return results;
}

/** The closest bank match of each question of a list; nothing is asked while `bodies` is null. */
export function useClosestMatches(bodies: readonly (SimilarRequest | null)[] | null) {
  const qApi = useQApi();
  const list = bodies ?? [];
  return useQuery({
    queryKey: similarKeys.closest(list.map((body) => body ?? ({} as SimilarRequest))),
    queryFn: () => closestMatches(qApi, list),
    enabled: bodies !== null && list.length > 0,
    staleTime: 30_000,
    retry: false,
  });
}
