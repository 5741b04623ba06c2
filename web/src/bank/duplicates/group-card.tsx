// One group of near-duplicates: its members side by side, each marked where it differs from the one
// kept, the choice of which to keep, and the archive of the others.
import { useQuery } from "@tanstack/react-query";
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useQApi } from "@/lib/qapi/provider";
import type { DuplicateGroup } from "@/lib/qapi/similarity";
import type { Question } from "@/lib/records";
import { MarkedText } from "@/lib/similarity/similar-compare";
import { comparedText, similarityPercent } from "@/lib/similarity/similarity-marks";
import { archivedMembers, keptMember, memberRuns } from "./duplicate-groups";

export function GroupCard({
  group,
  number,
  busy,
  onArchive,
}: {
  group: DuplicateGroup;
  number: number;
  busy: boolean;
  onArchive: (ids: string[]) => void;
}) {
  const qApi = useQApi();
  const name = useId();
  const [chosen, setChosen] = useState<string | undefined>(undefined);
  const kept = keptMember(group, chosen);
  const ids = group.questions.map((question) => question.id);
  // The members in full, from the cache the editor and the list share.
  const members = useQuery({
    queryKey: ["duplicate-members", ...ids],
    queryFn: () => Promise.all(ids.map((id) => qApi.getQuestion({ id }))),
  });
  const texts = new Map<string, string>();
  for (const question of members.data ?? []) {
    if (question) texts.set(question.id, comparedText(question as Question));
  }
  const runs = memberRuns(texts, kept, ids);
  const archived = archivedMembers(group, kept);

  return (
    <section
      aria-labelledby={`${name}-title`}
      className="flex flex-col gap-3 rounded-lg border border-border p-4"
      data-testid="duplicate-group"
    >
      <div className="flex flex-wrap items-center gap-2">
        <h2 id={`${name}-title`} className="font-medium">
          第 {number} 组 · {group.questions.length} 道题
        </h2>
        <Button
          type="button"
          size="sm"
          className="ml-auto"
          disabled={busy || archived.length === 0}
          onClick={() => onArchive(archived)}
        >
          保留所选，归档其余 {archived.length} 题
        </Button>
      </div>
      <fieldset className="grid gap-3 md:grid-cols-2 xl:grid-cols-3">
        <legend className="sr-only">选择要保留的题目</legend>
        {group.questions.map((member) => (
          <div
            key={member.id}
            className={cn(
              "flex min-w-0 flex-col gap-2 rounded-md border p-3",
              member.id === kept ? "border-primary" : "border-border",
            )}
          >
            <label className="flex items-center gap-2 text-sm">
              <input
                type="radio"
                name={name}
                value={member.id}
                checked={member.id === kept}
                disabled={busy}
                onChange={() => setChosen(member.id)}
              />
              <span>保留此题</span>
              <span className="ml-auto text-xs text-muted-foreground tabular-nums">
                相似度 {similarityPercent(member.similarity)}
              </span>
            </label>
            {members.isPending ? (
              <p className="text-sm text-muted-foreground">{member.title}</p>
            ) : (
              <MarkedText
                runs={runs.get(member.id) ?? [{ text: texts.get(member.id) ?? member.title, changed: false }]}
              />
            )}
          </div>
        ))}
      </fieldset>
    </section>
  );
}
