// The closest bank match of each draft of a run, and the default that leaves the ones the bank already
// holds unselected (applied once per draft, when the matches arrive).
import { useEffect, useMemo, useRef } from "react";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import { useClosestMatches } from "@/lib/similarity/use-similar";
import type { SkillRunItem } from "../transcript/transcript";
import { appliedDefaults, draftMatch, draftSearchBodies, duplicateDefaults } from "./draft-duplicates";
import { reviewOf } from "./draft-record";

export function useDraftDuplicates(
  run: SkillRunItem,
  change: (fields: Record<string, unknown>) => unknown,
): (draftId: string) => SimilarQuestion | null {
  const { drafts, edits } = run;
  const bodies = useMemo(() => draftSearchBodies(reviewOf({ drafts, edits })), [drafts, edits]);
  const closest = useClosestMatches(bodies.length > 0 ? bodies : null);
  // Read when the matches arrive, without asking again on every change of the run.
  const latest = useRef({ run, change });
  latest.current = { run, change };
  useEffect(() => {
    const { run: current, change: changeRun } = latest.current;
    if (closest.data === undefined || current.saving === true) return;
    const fields = duplicateDefaults(reviewOf(current), closest.data, appliedDefaults(current));
    if (fields !== null) changeRun(fields);
  }, [closest.data]);
  return (draftId) => draftMatch(reviewOf(run), closest.data, draftId);
}
