// The "历史版本" panel of a stored question: its kept versions (who, when, what), the differences
// between a chosen one and the current question, and the restore after a confirmation.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import { type Category, pageCount, type Question } from "@/lib/records";
import { compareQuestionFields } from "./conflict-fields";
import { FieldComparisonTable } from "./field-comparison-table";
import { RESTORE_QUESTION, revisionTime, revisionTitle } from "./history-texts";

const PAGE_SIZE = 10;

type HistoryPanelProps = {
  question: Question;
  categories: readonly Category[];
  /** Called with the question as restored, to load it into the editor. */
  onRestored: (question: Question) => void;
};

export function HistoryPanel({ question, categories, onRestored }: HistoryPanelProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const [page, setPage] = useState(1);
  const [chosen, setChosen] = useState<number | null>(null);
  const list = useQuery({
    queryKey: [...bankKeys.question(question.id), "revisions", page],
    queryFn: () => qApi.listQuestionRevisions({ id: question.id, page, pageSize: PAGE_SIZE }),
  });
  const current = useQuery({
    queryKey: bankKeys.question(question.id),
    queryFn: () => qApi.getQuestion({ id: question.id }),
  });
  const version = useQuery({
    queryKey: [...bankKeys.question(question.id), "revision", chosen],
    queryFn: () => qApi.getQuestionRevision({ id: question.id, revision: chosen ?? 0 }),
    enabled: chosen !== null,
  });

  const restore = async () => {
    if (chosen === null) return;
    const restored = await runAction({
      run: () => qApi.restoreQuestionRevision({ id: question.id, revision: chosen }),
      success: `已恢复到版本 ${chosen}`,
      fallback: "恢复版本失败",
      followUp: () =>
        invalidateBankKeys(queryClient, bankKeys.question(question.id), bankKeys.questionLists()),
    });
    if (restored) {
      setChosen(null);
      onRestored(restored);
    }
  };

  let body: React.ReactNode;
  if (list.isPending) body = <p className="text-muted-foreground">加载中...</p>;
  else if (list.isError)
    body = (
      <p role="alert" className="text-destructive">
        {list.error.message || "获取历史版本失败"}
      </p>
    );
  else if (list.data.items.length === 0) body = <p className="text-muted-foreground">暂无历史版本</p>;
  else
    body = (
      <ol className="flex flex-col gap-1">
        {list.data.items.map((entry) => (
          <li key={entry.revision}>
            <button
              type="button"
              aria-pressed={chosen === entry.revision}
              onClick={() => setChosen(entry.revision)}
              className={cn(
                "w-full rounded px-2 py-1 text-left hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
                chosen === entry.revision && "bg-muted font-medium",
              )}
            >
              {revisionTitle(entry)} · {revisionTime(entry.updatedAt)}
            </button>
          </li>
        ))}
      </ol>
    );
  const pages = list.data ? pageCount(list.data.total, PAGE_SIZE) : 0;

  return (
    <section
      aria-label="历史版本"
      className="flex flex-col gap-3 rounded-md border border-border p-4 text-sm"
    >
      <h2 className="font-medium">历史版本</h2>
      {body}
      {pages > 1 && (
        <div className="flex items-center gap-2">
          <Button type="button" variant="outline" disabled={page <= 1} onClick={() => setPage(page - 1)}>
            上一页
          </Button>
          <span>
            第 {page} / {pages} 页
          </span>
          <Button type="button" variant="outline" disabled={page >= pages} onClick={() => setPage(page + 1)}>
            下一页
          </Button>
        </div>
      )}
      {chosen !== null && version.data && current.data && (
        <>
          <FieldComparisonTable
            caption={`版本 ${chosen} 与当前版本的差异（不同处已标出）`}
            rows={compareQuestionFields(version.data, current.data, categories)}
            left={`版本 ${chosen}`}
            right="当前版本"
          />
          <div>
            <ConfirmPopover
              title={`恢复到版本 ${chosen}？`}
              description={RESTORE_QUESTION}
              confirmText="恢复"
              onConfirm={restore}
            >
              <Button type="button">恢复此版本</Button>
            </ConfirmPopover>
          </div>
        </>
      )}
      {chosen !== null && version.isError && (
        <p role="alert" className="text-destructive">
          {version.error.message || "获取版本内容失败"}
        </p>
      )}
    </section>
  );
}
