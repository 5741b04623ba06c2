// What a delete confirmation says about the papers that hold the questions: deleting a question
// takes it out of every paper, so the user hears how many papers that touches before confirming.
import { useQuery } from "@tanstack/react-query";
import { useQApi } from "@/lib/qapi/provider";

/** The confirmation's line for `papers` papers; none when no paper holds the questions. */
export function paperUsageText(papers: number, single: boolean): string | null {
  if (papers <= 0) return null;
  return `${single ? "该题目" : "所选题目"}被 ${papers} 份试卷使用，删除后将从这些试卷中移除`;
}

/** Asks the server when shown (the confirmation mounts it on opening), so the count is current. */
export function PaperUsageNote({ ids }: { ids: readonly string[] }) {
  const qApi = useQApi();
  const usage = useQuery({
    queryKey: ["question-paper-usage", ...ids],
    queryFn: () => qApi.getQuestionPaperUsage({ ids: [...ids] }),
    staleTime: 0,
    gcTime: 0,
  });
  if (usage.isPending) return <p>正在查询使用该题目的试卷…</p>;
  if (usage.isError) return <p>未能查询使用该题目的试卷，删除后它也会从所在试卷中移除</p>;
  const text = paperUsageText(usage.data.papers, ids.length === 1);
  return text === null ? null : <p>{text}</p>;
}
