// "回收站" under 题库: the deleted questions still kept, newest first, each brought back by 恢复.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import { pageCount } from "@/lib/records";
import { trashRow, UNDELETE_NOTE } from "./trash-rows";

const PAGE_SIZE = 20;
const trashKey = (page: number) => ["deleted-questions", page] as const;

export function TrashPage() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const [page, setPage] = useState(1);
  const [busy, setBusy] = useState<string | null>(null);
  const list = useQuery({
    queryKey: trashKey(page),
    queryFn: () => qApi.listDeletedQuestions({ page, pageSize: PAGE_SIZE }),
  });

  const undelete = async (id: string) => {
    setBusy(id);
    await runAction({
      run: () => qApi.undeleteQuestion({ id }),
      success: "题目已恢复",
      fallback: "恢复题目失败",
      followUp: () =>
        invalidateBankKeys(
          queryClient,
          ["deleted-questions"],
          bankKeys.questionLists(),
          bankKeys.question(id),
        ),
    });
    setBusy(null);
  };

  let body: React.ReactNode;
  if (list.isPending) body = <p className="text-sm text-muted-foreground">加载中...</p>;
  else if (list.isError)
    body = (
      <p role="alert" className="text-sm text-destructive">
        {list.error.message || "获取回收站失败"}
      </p>
    );
  else if (list.data.items.length === 0) body = <p className="text-sm text-muted-foreground">回收站是空的</p>;
  else
    body = (
      <table className="w-full border-collapse text-left text-sm">
        <thead>
          <tr className="border-b border-border">
            <th scope="col" className="p-2">
              题干
            </th>
            <th scope="col" className="w-40 p-2">
              删除时间
            </th>
            <th scope="col" className="w-32 p-2">
              删除人
            </th>
            <th scope="col" className="w-24 p-2">
              <span className="sr-only">操作</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {list.data.items.map(trashRow).map((row) => (
            <tr key={row.id} className="border-b border-border">
              <td className="p-2">{row.title}</td>
              <td className="p-2">{row.deletedAt}</td>
              <td className="p-2">{row.deletedBy}</td>
              <td className="p-2">
                <Button
                  type="button"
                  variant="outline"
                  size="sm"
                  aria-label={`恢复 ${row.title}`}
                  disabled={busy !== null}
                  onClick={() => void undelete(row.id)}
                >
                  恢复
                </Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  const pages = list.data ? pageCount(list.data.total, PAGE_SIZE) : 0;

  return (
    <div className="flex flex-col gap-4 p-6">
      <h1 className="text-lg font-semibold">回收站</h1>
      <p className="text-sm text-muted-foreground">{UNDELETE_NOTE}</p>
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
