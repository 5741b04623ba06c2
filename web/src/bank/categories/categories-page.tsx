// The categories screen at "/q/categories": the category tree above, the tags used on questions below.
import { useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog } from "@/components/ui/dialog";
import { errorText, runAction, withBaseRevision } from "@/lib/qapi/action";
import { useCategories } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Category } from "@/lib/records";
import { CategoryDialogContent } from "./category-dialog";
import { type CategoryRow, categoryRows, moveCategory } from "./category-rows";
import { CategoryTable } from "./category-table";
import { TagSection } from "./tag-section";

const NO_CATEGORIES: Category[] = [];

type DialogState = { open: false } | { open: true; category: Category | null };

export function CategoriesPage() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const categories = useCategories();
  const all = categories.data ?? NO_CATEGORIES;
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [moving, setMoving] = useState(false);
  const [dialog, setDialog] = useState<DialogState>({ open: false });
  const rows = useMemo(() => categoryRows(all, collapsed), [all, collapsed]);
  // The dialog has no trigger of its own (one dialog serves every row), so it hands focus back here.
  const opener = useRef<HTMLElement | null>(null);
  const openDialog = (category: Category | null) => {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setDialog({ open: true, category });
  };

  const refresh = () => invalidateBankKeys(queryClient, bankKeys.categories());

  const toggle = (id: string) =>
    setCollapsed((previous) => {
      const next = new Set(previous);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const move = async (row: CategoryRow, direction: "up" | "down") => {
    const order = moveCategory(row.siblings, row.category.id, direction);
    if (!order || moving) return;
    setMoving(true);
    // Each place is written from the revision of the category shown, so a move never undoes a
    // colleague's change to one of them.
    const revisions = new Map(all.map((category) => [category.id, category.revision]));
    await runAction({
      run: () =>
        qApi.reorderCategories(order.map((place) => withBaseRevision(place, revisions.get(place.id)))),
      fallback: "分类排序更新失败",
      followUp: refresh,
      onConflict: refresh,
    });
    setMoving(false);
  };

  const remove = (category: Category) =>
    runAction({
      run: () => qApi.deleteCategory({ id: category.id }),
      success: "分类删除成功",
      fallback: "删除分类失败",
      followUp: refresh,
    });

  let table: React.ReactNode;
  if (categories.isPending) table = <p className="text-sm text-muted-foreground">加载中...</p>;
  else if (categories.isError)
    table = (
      <p role="alert" className="text-sm text-destructive">
        {errorText(categories.error, "获取分类数据失败")}
      </p>
    );
  else
    table = (
      <CategoryTable
        rows={rows}
        collapsed={collapsed}
        moving={moving}
        onToggle={toggle}
        onMove={(row, direction) => void move(row, direction)}
        onEdit={openDialog}
        onDelete={remove}
      />
    );

  return (
    <div className="flex flex-col gap-6 pb-20">
      <div className="flex flex-col gap-3">
        <header className="flex flex-wrap items-start justify-between gap-3">
          <div className="flex flex-col gap-1">
            <h1 className="text-2xl font-semibold">分类</h1>
            <p className="text-sm text-muted-foreground">
              管理系统中的所有题目分类与知识点，支持树状结构与排序。
            </p>
          </div>
          <Button onClick={() => openDialog(null)}>
            <Plus aria-hidden />
            新建分类
          </Button>
        </header>
        {table}
      </div>
      <TagSection />
      <Dialog open={dialog.open} onOpenChange={(open) => !open && setDialog({ open: false })}>
        {dialog.open && (
          <CategoryDialogContent
            key={dialog.category?.id ?? "new"}
            category={dialog.category}
            categories={all}
            onDone={() => setDialog({ open: false })}
            onCloseAutoFocus={(event) => {
              event.preventDefault();
              opener.current?.focus();
            }}
          />
        )}
      </Dialog>
    </div>
  );
}
