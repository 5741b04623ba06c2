// The add-questions picker of one section: filtered pages of bank questions, a selection kept across
// pages, and the picks added one after another.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { Loader2 } from "lucide-react";
import { useId, useMemo, useState } from "react";
import { toast } from "sonner";
import { LazyContentViewer } from "@/components/rich-text/lazy";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { cn } from "@/components/ui/cn";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, bankQueries, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Question } from "@/lib/records";
import {
  categoryOptionLabel,
  DIFFICULTY_CHOICES,
  difficultyLabel,
  flattenCategoryTree,
  isDifficulty,
  QUESTION_TYPE_CHOICES,
  questionTypeLabel,
} from "@/lib/records";
import {
  filterChips,
  hasPickerFilters,
  NO_PICKER_FILTERS,
  type PickerFilters,
  pickerKey,
  pickerPages,
  pickerRequest,
  UNCATEGORISED,
} from "./picker-query";
import {
  addInOrder,
  addReport,
  selectableOnPage,
  selectPageState,
  toggleSelected,
  toggleSelectPage,
} from "./picker-selection";

export type AddQuestionsPickerProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sectionId: string;
  paperQuestionIds: ReadonlySet<string>;
  /** Adds one question to the section, made from the paper's revision; a plain add without it. */
  addItem?: (questionId: string) => Promise<unknown>;
};

const PLACEHOLDER_ROWS = [0, 1, 2, 3, 4];
const NO_QUESTIONS: Question[] = [];

export function AddQuestionsPicker({
  open,
  onOpenChange,
  sectionId,
  paperQuestionIds,
  addItem,
}: AddQuestionsPickerProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const id = useId();
  const [filters, setFilters] = useState<PickerFilters>(NO_PICKER_FILTERS);
  const [page, setPage] = useState(1);
  const [selection, setSelection] = useState<string[]>([]);
  const [adding, setAdding] = useState(false);

  const questions = useQuery({
    queryKey: pickerKey(page, filters),
    queryFn: () => qApi.listQuestions(pickerRequest(page, filters)),
    enabled: open,
    placeholderData: keepPreviousData,
  });
  const categories = useQuery({ ...bankQueries.categories(qApi), enabled: open });
  const categoryRows = useMemo(() => flattenCategoryTree(categories.data ?? []), [categories.data]);
  const chips = filterChips(filters, categories.data ?? []);
  const filtered = hasPickerFilters(filters);

  const rows = questions.data?.data ?? NO_QUESTIONS;
  const total = questions.data?.total ?? 0;
  const pages = pickerPages(total);
  const selectable = selectableOnPage(
    rows.map((q) => q.id),
    paperQuestionIds,
  );
  const pageState = selectPageState(selection, selectable);

  const setFilter = (next: Partial<PickerFilters>) => {
    setFilters({ ...filters, ...next });
    setPage(1);
  };
  const clearFilters = () => {
    setFilters(NO_PICKER_FILTERS);
    setPage(1);
  };
  const changeOpen = (next: boolean) => {
    if (!next) setSelection([]);
    onOpenChange(next);
  };
  const toggle = (questionId: string) => {
    if (!paperQuestionIds.has(questionId)) setSelection((s) => toggleSelected(s, questionId));
  };

  const add = async () => {
    setAdding(true);
    const outcome = await addInOrder(
      selection,
      addItem ?? ((questionId) => qApi.addPaperItem({ sectionId, questionId })),
    );
    await invalidateBankKeys(queryClient, bankKeys.paper());
    const report = addReport(outcome);
    if (report.success) toast.success(report.success);
    if (report.failure) toast.error(report.failure);
    setAdding(false);
    if (report.close) changeOpen(false);
  };

  let list: React.ReactNode;
  // The last page stays behind the placeholders only to keep the page count steady while paging.
  if (questions.isPending || questions.isPlaceholderData)
    list = (
      <ul aria-hidden className="flex flex-col gap-2">
        {PLACEHOLDER_ROWS.map((row) => (
          <li key={row} className="h-14 animate-pulse rounded-md bg-muted" />
        ))}
      </ul>
    );
  else if (rows.length === 0)
    list = (
      <p className="py-8 text-center text-sm text-muted-foreground">没有匹配的题目，试试调整筛选条件。</p>
    );
  else
    list = (
      <ul className="flex flex-col gap-2">
        {rows.map((question) => {
          const inPaper = paperQuestionIds.has(question.id);
          const checked = inPaper || selection.includes(question.id);
          return (
            // biome-ignore lint/a11y/useKeyWithClickEvents: the row's check box is the keyboard control
            <li
              key={question.id}
              onClick={() => toggle(question.id)}
              className={cn(
                "flex cursor-pointer items-start gap-3 rounded-md border border-border p-3 hover:bg-muted/50",
                checked && !inPaper && "border-primary bg-muted/40",
                // Dimmed by colour, not opacity, so the badges keep their contrast.
                inPaper && "cursor-not-allowed bg-muted/60 text-muted-foreground",
              )}
            >
              <Checkbox
                className="mt-0.5"
                checked={checked}
                disabled={inPaper}
                aria-label={inPaper ? "已在试卷中" : `选择题目：${question.id}`}
                onClick={(event) => event.stopPropagation()}
                onCheckedChange={() => toggle(question.id)}
              />
              <div className="flex min-w-0 flex-1 flex-col gap-1">
                <div className="flex flex-wrap gap-1">
                  <Badge variant="secondary">{questionTypeLabel(question.type)}</Badge>
                  {isDifficulty(question.difficulty) && (
                    <Badge variant="outline">{difficultyLabel(question.difficulty)}</Badge>
                  )}
                  {question.categoryName && <Badge variant="outline">{question.categoryName}</Badge>}
                  {inPaper && <Badge>已在卷中</Badge>}
                </div>
                <LazyContentViewer doc={question.title} className="line-clamp-2" />
              </div>
            </li>
          );
        })}
      </ul>
    );

  return (
    <Dialog open={open} onOpenChange={changeOpen}>
      {open && (
        <DialogContent className="flex max-h-[90vh] max-w-3xl flex-col">
          <div className="flex flex-col gap-1">
            <DialogTitle>添加题目</DialogTitle>
            <DialogDescription>
              按关键词、题型、难度、分类筛选；分类会包含其所有子类。勾选多道后一次加入当前题块。
            </DialogDescription>
          </div>
          <div className="grid gap-2 sm:grid-cols-4">
            <Input
              className="sm:col-span-4"
              placeholder="搜索题干内容…"
              aria-label="搜索题干内容"
              value={filters.keyword}
              onChange={(event) => setFilter({ keyword: event.target.value })}
            />
            <Select
              aria-label="题型"
              value={filters.type}
              onValueChange={(type) => setFilter({ type })}
              options={[{ value: "", label: "全部题型" }, ...QUESTION_TYPE_CHOICES]}
            />
            <Select
              aria-label="难度"
              value={filters.difficulty}
              onValueChange={(difficulty) => setFilter({ difficulty })}
              options={[{ value: "", label: "全部难度" }, ...DIFFICULTY_CHOICES]}
            />
            <Select
              aria-label="分类"
              className="sm:col-span-2"
              value={filters.category}
              onValueChange={(category) => setFilter({ category })}
              options={[
                { value: "", label: "全部分类" },
                { value: UNCATEGORISED, label: "未分类" },
                ...categoryRows.map((row) => ({ value: row.id, label: categoryOptionLabel(row) })),
              ]}
            />
          </div>
          {chips.length > 0 && (
            <div className="flex flex-wrap items-center gap-2 text-sm">
              <span className="text-muted-foreground">当前筛选</span>
              {chips.map((chip) => (
                <Badge key={chip} variant="secondary">
                  {chip}
                </Badge>
              ))}
              <Button variant="link" size="sm" className="h-auto px-0" onClick={clearFilters}>
                清除
              </Button>
            </div>
          )}
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <span className="flex items-center gap-2">
              <Checkbox
                id={`${id}-page`}
                checked={pageState.checked}
                disabled={pageState.disabled}
                onCheckedChange={() => setSelection((s) => toggleSelectPage(s, selectable))}
              />
              <label htmlFor={`${id}-page`}>全选本页（{pageState.count}）</label>
            </span>
            <span className="text-muted-foreground">已选 {selection.length} 道</span>
            {filtered && (
              <Button variant="link" size="sm" className="h-auto px-0" onClick={clearFilters}>
                清除筛选
              </Button>
            )}
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto">{list}</div>
          <div className="flex flex-wrap items-center justify-between gap-2 border-t border-border pt-3">
            <span className="text-sm text-muted-foreground">
              共 {total} 道 · 第 {page} / {pages} 页
            </span>
            <div className="flex flex-wrap gap-2">
              <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setPage(page - 1)}>
                上一页
              </Button>
              <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => setPage(page + 1)}>
                下一页
              </Button>
              <Button variant="outline" size="sm" onClick={() => changeOpen(false)}>
                取消
              </Button>
              <Button size="sm" disabled={selection.length === 0 || adding} onClick={() => void add()}>
                {adding && <Loader2 aria-hidden className="animate-spin" />}
                添加所选（{selection.length}）
              </Button>
            </div>
          </div>
        </DialogContent>
      )}
    </Dialog>
  );
}
