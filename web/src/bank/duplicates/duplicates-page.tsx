// "查重" under 题库: the bank's groups of near-duplicate questions above a threshold, optionally in
// one category; each group side by side, one member kept and the others archived as one batch.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { runAction } from "@/lib/qapi/action";
import { useCategories } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import { categoryOptionLabel, flattenCategoryTree, pageCount } from "@/lib/records";
import { useSettledValue } from "@/lib/similarity/use-similar";
import { archiveQuestions, BATCH_ARCHIVE_FALLBACK, batchSuccessText } from "../questions/list/batch-actions";
import {
  DEFAULT_THRESHOLD,
  duplicateGroupKeys,
  duplicateGroupsQuery,
  GROUPS_PER_PAGE,
  groupsRequest,
  MIN_THRESHOLD,
  progressText,
  thresholdOf,
} from "./duplicate-groups";
import { GroupCard } from "./group-card";

const SLIDER_SETTLE_MS = 400;

export function DuplicatesPage() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const sliderId = useId();
  const categories = useCategories();
  // The slider moves freely; the report is asked for once it rests.
  const [sliding, setSliding] = useState(Math.round(DEFAULT_THRESHOLD * 100));
  const threshold = thresholdOf(useSettledValue(sliding, SLIDER_SETTLE_MS));
  const [categoryId, setCategoryId] = useState("");
  // A page belongs to the threshold and category it was turned at; a new choice starts on the first.
  const [turned, setTurned] = useState({ threshold, categoryId, page: 1 });
  const page = turned.threshold === threshold && turned.categoryId === categoryId ? turned.page : 1;
  const setPage = (next: number) => setTurned({ threshold, categoryId, page: next });
  const [archiving, setArchiving] = useState(false);
  const report = useQuery(duplicateGroupsQuery(qApi, groupsRequest(threshold, categoryId, page)));

  const archive = async (ids: string[]) => {
    setArchiving(true);
    await runAction({
      run: () => archiveQuestions(qApi, ids),
      success: (progress) => batchSuccessText("已归档", progress),
      fallback: BATCH_ARCHIVE_FALLBACK,
      followUp: () =>
        invalidateBankKeys(
          queryClient,
          duplicateGroupKeys.all(),
          bankKeys.questionLists(),
          ...ids.map((id) => bankKeys.question(id)),
        ),
    });
    setArchiving(false);
  };

  const rows = flattenCategoryTree(categories.data ?? []);
  const answer = report.data;
  let body: React.ReactNode;
  if (report.isPending) body = <p className="text-sm text-muted-foreground">加载中...</p>;
  else if (report.isError)
    body = (
      <div role="alert" className="flex items-center gap-2 text-sm text-destructive">
        {report.error.message || "获取查重结果失败"}
        <Button type="button" variant="outline" size="sm" onClick={() => void report.refetch()}>
          重试
        </Button>
      </div>
    );
  else if (answer?.state === "running")
    body = (
      <p role="status" className="text-sm text-muted-foreground">
        {progressText(answer)}
      </p>
    );
  else if (answer === undefined || answer.items.length === 0)
    body = (
      <p className="text-sm text-muted-foreground">
        未发现相似度达到 {Math.round(threshold * 100)}% 的重复题目
      </p>
    );
  else
    body = (
      <div className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">共 {answer.total} 组疑似重复题目</p>
        {answer.items.map((group, index) => (
          <GroupCard
            key={group.questions.map((question) => question.id).join(",")}
            group={group}
            number={(page - 1) * GROUPS_PER_PAGE + index + 1}
            busy={archiving}
            onArchive={(ids) => void archive(ids)}
          />
        ))}
      </div>
    );
  const pages = answer?.state === "ready" ? pageCount(answer.total, GROUPS_PER_PAGE) : 0;

  return (
    <div className="flex flex-col gap-4 p-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-lg font-semibold">查重</h1>
        <p className="text-sm text-muted-foreground">
          找出题库中内容高度相似的题目，对比差异后保留一题，其余归档（可在题目历史中查看）。
        </p>
      </header>
      <div className="flex flex-wrap items-center gap-4 text-sm">
        <div className="flex items-center gap-2">
          <label htmlFor={sliderId}>相似度阈值</label>
          <input
            id={sliderId}
            type="range"
            min={MIN_THRESHOLD * 100}
            max={100}
            step={1}
            value={sliding}
            aria-valuetext={`${sliding}%`}
            onChange={(event) => setSliding(Number(event.target.value))}
          />
          <output htmlFor={sliderId} className="w-10 tabular-nums">
            {sliding}%
          </output>
        </div>
        <Select
          aria-label="分类"
          size="sm"
          value={categoryId}
          onValueChange={setCategoryId}
          options={[
            { value: "", label: "全部分类" },
            ...rows.map((row) => ({ value: row.id, label: categoryOptionLabel(row) })),
          ]}
        />
      </div>
      {body}
      {pages > 1 && (
        <div className="flex items-center gap-2 text-sm">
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
    </div>
  );
}
