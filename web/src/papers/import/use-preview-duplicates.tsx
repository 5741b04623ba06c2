// The preview's questions that the bank already holds: each marked "疑似重复 92%" with the choice to
// skip it (made for the user at or above the line that counts as the same question), and the preview
// as it will be imported, without the skipped ones.
import { useMemo, useState } from "react";
import { DuplicateMark } from "@/lib/similarity/duplicate-mark";
import { isSkipped } from "@/lib/similarity/similarity-marks";
import { useClosestMatches } from "@/lib/similarity/use-similar";
import type { PaperPreview } from "./paper-grammar";
import { previewEntries, questionKey, withoutSkipped } from "./preview-duplicates";
import type { QuestionMark } from "./preview-panel";

export function usePreviewDuplicates(preview: PaperPreview | null): {
  mark: QuestionMark;
  kept: (shown: PaperPreview) => PaperPreview;
} {
  const entries = useMemo(() => (preview === null ? null : previewEntries(preview)), [preview]);
  const closest = useClosestMatches(entries === null ? null : entries.map((entry) => entry.body));
  // The user's choices belong to the preview they were made on; a new preview starts from the defaults.
  const [choices, setChoices] = useState<{ of: PaperPreview | null; skip: Record<string, boolean> }>({
    of: null,
    skip: {},
  });
  const own = choices.of === preview ? choices.skip : {};
  const matchOf = (key: string) => {
    const index = entries?.findIndex((entry) => entry.key === key) ?? -1;
    return index < 0 ? null : (closest.data?.[index] ?? null);
  };
  const skipped = (key: string) => isSkipped(matchOf(key), own[key]);

  const mark: QuestionMark = (section, question) => {
    const key = questionKey(section, question);
    const match = matchOf(key);
    if (match === null) return null;
    return (
      <DuplicateMark
        match={match}
        skipped={skipped(key)}
        onSkippedChange={(skip) => setChoices({ of: preview, skip: { ...own, [key]: skip } })}
      />
    );
  };
  return { mark, kept: (shown) => withoutSkipped(shown, skipped) };
}
