// The question list at "/q/questions": one server page of questions; its state lives in the address.
import { useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import {
  flexRender,
  functionalUpdate,
  getCoreRowModel,
  type RowSelectionState,
  type Updater,
  useReactTable,
  type VisibilityState,
} from "@tanstack/react-table";
import { Plus, RefreshCw } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { AnchoredConfirm } from "@/components/ui/confirm-popover";
import { errorText, runAction } from "@/lib/qapi/action";
import { useCategories, useQuestionList, useQuestionTags } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Question, QuestionListSearch } from "@/lib/records";
import {
  archiveQuestions,
  BATCH_ARCHIVE_FALLBACK,
  BATCH_RESTORE_FALLBACK,
  batchSuccessText,
  restoreQuestions,
  selectedIds,
} from "./batch-actions";
import { BatchBar } from "./batch-bar";
import { questionColumns } from "./columns";
import { filterDefinitions } from "./filter-options";
import {
  type ColumnSort,
  filterValues,
  isFiltered,
  pageCount,
  readListState,
  resetSearch,
  setFilter,
  withFilters,
  withPage,
  withPageSize,
  withSorting,
} from "./list-address";
import { ListPager } from "./list-pager";
import { ListToolbar } from "./list-toolbar";
import { PaperUsageNote } from "./paper-usage";
import { QuestionRow, questionOpenedBy } from "./question-row";

export type QuestionListPageProps = {
  search: QuestionListSearch;
  /** Writes the address, replacing the current history entry. */
  onSearchChange: (search: QuestionListSearch) => void;
};

const NO_ROWS: Question[] = [];

export function QuestionListPage({ search, onSearchChange }: QuestionListPageProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const questions = useQuestionList(search);
  const categories = useCategories();
  const tags = useQuestionTags();
  const state = readListState(search);
  const rows = questions.data?.data ?? NO_ROWS;
  const total = questions.data?.total ?? 0;

  // The selection belongs to the rows it was made on; a new result set starts with none.
  const [selection, setSelection] = useState<{ of: Question[]; rows: RowSelectionState }>({
    of: rows,
    rows: {},
  });
  const rowSelection = selection.of === rows ? selection.rows : {};
  const setRowSelection = (updater: Updater<RowSelectionState>) =>
    setSelection((previous) => ({
      of: rows,
      rows: functionalUpdate(updater, previous.of === rows ? previous.rows : {}),
    }));
  const clearSelection = () => setSelection({ of: rows, rows: {} });
  const [columnVisibility, setColumnVisibility] = useState<VisibilityState>({});

  const refreshList = useCallback(
    () => invalidateBankKeys(queryClient, bankKeys.questionLists()),
    [queryClient],
  );
  // The row whose delete button asked for the confirmation, and that button.
  const [deleting, setDeleting] = useState<{ id: string; button: HTMLElement } | null>(null);
  const deleteQuestion = (id: string) =>
    runAction({
      run: () => qApi.deleteQuestion({ id }),
      success: "删除成功",
      fallback: "删除题目失败",
      followUp: refreshList,
    });
  const restoreQuestion = useCallback(
    (id: string) =>
      runAction({
        run: () => restoreQuestions(qApi, [id]),
        success: (progress) => batchSuccessText("已取消归档", progress, "已取消归档"),
        fallback: BATCH_RESTORE_FALLBACK,
        followUp: refreshList,
      }),
    [qApi, refreshList],
  );
  const columns = useMemo(
    () =>
      questionColumns(
        (id, button) => setDeleting({ id, button }),
        (id) => void restoreQuestion(id),
      ),
    [restoreQuestion],
  );
  const definitions = useMemo(
    () => filterDefinitions(categories.data ?? [], tags.data ?? []),
    [categories.data, tags.data],
  );

  const table = useReactTable({
    data: rows,
    columns,
    state: {
      pagination: { pageIndex: state.pageIndex, pageSize: state.pageSize },
      sorting: state.sorting,
      columnFilters: state.columnFilters,
      rowSelection,
      columnVisibility,
    },
    manualPagination: true,
    manualSorting: true,
    manualFiltering: true,
    enableMultiSort: false,
    pageCount: pageCount(total, state.pageSize),
    onSortingChange: (updater) =>
      onSearchChange(withSorting(search, functionalUpdate(updater, state.sorting) as ColumnSort[])),
    onRowSelectionChange: setRowSelection,
    onColumnVisibilityChange: setColumnVisibility,
    getCoreRowModel: getCoreRowModel(),
  });

  const selectedRows = table.getSelectedRowModel().rows.map((row) => row.original);
  const batchDelete = async () => {
    const ids = selectedIds(selectedRows);
    if (ids.length === 0) return;
    await runAction({
      run: () => qApi.batchDeleteQuestions({ ids }),
      success: "批量删除题目成功",
      fallback: "批量删除题目失败",
      followUp: async () => {
        clearSelection();
        await refreshList();
      },
    });
  };
  const batchArchive = async () => {
    const ids = selectedIds(selectedRows);
    if (ids.length === 0) return;
    await runAction({
      run: () => archiveQuestions(qApi, ids),
      success: (progress) => batchSuccessText("已归档，题目不再出现在普通列表", progress),
      fallback: BATCH_ARCHIVE_FALLBACK,
      followUp: async () => {
        clearSelection();
        await refreshList();
      },
    });
  };

  const batchRestore = async () => {
    const ids = selectedIds(selectedRows);
    if (ids.length === 0) return;
    await runAction({
      run: () => restoreQuestions(qApi, ids),
      success: (progress) => batchSuccessText("已取消归档", progress, "已取消归档"),
      fallback: BATCH_RESTORE_FALLBACK,
      followUp: async () => {
        clearSelection();
        await refreshList();
      },
    });
  };
  const showsArchived = filterValues(state.columnFilters, "status").includes("archived");

  const [shownOnce, setShownOnce] = useState(false);
  const firstLoadDone = questions.data !== undefined && !categories.isPending && !tags.isPending;
  if (firstLoadDone && !shownOnce) setShownOnce(true);
  if (!shownOnce) {
    if (questions.isError)
      return <LoadFailure error={questions.error} onRetry={() => void questions.refetch()} />;
    return <p className="p-6 text-sm text-muted-foreground">加载中...</p>;
  }

  const pages = pageCount(total, state.pageSize);
  const visibleColumns = table.getVisibleLeafColumns().length;
  const rowLayout = `${state.pageIndex}:${state.pageSize}:${table
    .getVisibleLeafColumns()
    .map((column) => column.id)
    .join(",")}`;
  let body: React.ReactNode = null;
  if (questions.isPending) body = <FullRow span={visibleColumns}>加载中...</FullRow>;
  else if (questions.isError)
    body = (
      <FullRow span={visibleColumns}>
        <LoadFailure error={questions.error} onRetry={() => void questions.refetch()} />
      </FullRow>
    );
  else if (rows.length === 0) body = <FullRow span={visibleColumns}>未找到任何匹配的题目。</FullRow>;

  return (
    <div className="flex flex-col gap-3 pb-20">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">题目</h1>
          <p className="text-sm text-muted-foreground">管理系统中的所有题目和知识点。</p>
        </div>
        <div className="flex items-center gap-2">
          <Button variant="outline" disabled={questions.isFetching} onClick={() => void questions.refetch()}>
            <RefreshCw aria-hidden className={cn(questions.isFetching && "animate-spin")} />
            刷新
          </Button>
          <Button asChild>
            <Link to="/q/questions/new">
              <Plus aria-hidden />
              新建题目
            </Link>
          </Button>
        </div>
      </header>
      <ListToolbar
        table={table}
        definitions={definitions}
        columnFilters={state.columnFilters}
        filtered={isFiltered(search)}
        onFilter={(column, values) =>
          onSearchChange(withFilters(setFilter(state.columnFilters, column, values)))
        }
        onReset={() => onSearchChange(resetSearch())}
      />
      <div className="overflow-x-auto rounded-md border border-border">
        <table className="w-full text-sm">
          <thead className="bg-muted/50">
            {table.getHeaderGroups().map((group) => (
              <tr key={group.id} className="border-b border-border">
                {group.headers.map((header) => (
                  <th key={header.id} className="h-10 px-3 text-left font-medium whitespace-nowrap">
                    {header.isPlaceholder
                      ? null
                      : flexRender(header.column.columnDef.header, header.getContext())}
                  </th>
                ))}
              </tr>
            ))}
          </thead>
          {/* biome-ignore lint/a11y/useKeyWithClickEvents: a pointer shortcut; each row's edit link is the keyboard's way */}
          <tbody
            onClick={(event) => {
              const id = questionOpenedBy(event);
              if (id) void navigate({ to: "/q/questions/$id", params: { id } });
            }}
          >
            {body ??
              table
                .getRowModel()
                .rows.map((row) => (
                  <QuestionRow key={row.id} row={row} selected={row.getIsSelected()} layout={rowLayout} />
                ))}
          </tbody>
        </table>
      </div>
      <AnchoredConfirm
        anchor={deleting?.button ?? null}
        onClose={() => setDeleting(null)}
        title="确定要删除此题目吗？"
        description={deleting && <PaperUsageNote ids={[deleting.id]} />}
        align="end"
        onConfirm={() => (deleting ? deleteQuestion(deleting.id) : undefined)}
      />
      <ListPager
        total={total}
        page={search.page}
        pages={pages}
        pageSize={search.pageSize}
        onPage={(page) => onSearchChange(withPage(search, page - 1, search.pageSize))}
        onPageSize={(size) => onSearchChange(withPageSize(search, size))}
      />
      <BatchBar
        count={selectedRows.length}
        selectionKey={Object.keys(rowSelection).join(",")}
        onClear={clearSelection}
        onArchive={batchArchive}
        onDelete={batchDelete}
        deleteNote={<PaperUsageNote ids={selectedIds(selectedRows)} />}
        onRestore={showsArchived ? batchRestore : undefined}
      />
    </div>
  );
}

function FullRow({ span, children }: { span: number; children: React.ReactNode }) {
  return (
    <tr>
      <td colSpan={span} className="h-24 px-3 text-center text-muted-foreground">
        {children}
      </td>
    </tr>
  );
}

function LoadFailure({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  return (
    <div role="alert" className="flex flex-col items-center gap-3 p-6 text-sm">
      <p className="text-destructive">{errorText(error, "获取题目数据失败")}</p>
      <Button variant="outline" size="sm" onClick={onRetry}>
        重试
      </Button>
    </div>
  );
}
