// Creates or edits one category; stays open with its input when the save fails.
import { zodResolver } from "@hookform/resolvers/zod";
import { useQueryClient } from "@tanstack/react-query";
import { useId, useMemo, useState } from "react";
import { Controller, useForm } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { DialogClose, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select } from "@/components/ui/select";
import { runAction, withBaseRevision } from "@/lib/qapi/action";
import { conflictCurrent } from "@/lib/qapi/error";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Category } from "@/lib/records";
import { categoryOptionLabel } from "@/lib/records/category-tree";
import {
  type CategoryFormValues,
  categoryFormDefaults,
  categoryFormSchema,
  categoryWrite,
  NO_PARENT,
} from "./category-form";
import { parentChoices } from "./category-rows";

export type CategoryDialogProps = {
  /** The category being edited, or null to create one. */
  category: Category | null;
  categories: readonly Category[];
  onDone: () => void;
  onCloseAutoFocus?: (event: Event) => void;
};

const fieldClass =
  "w-full rounded-md border border-input bg-background px-3 py-2 text-sm shadow-xs focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

/** The dialog's content; mount it inside an open `Dialog`, keyed by the category. */
export function CategoryDialogContent({
  category,
  categories,
  onDone,
  onCloseAutoFocus,
}: CategoryDialogProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const id = useId();
  const editing = category !== null;
  const choices = useMemo(() => parentChoices(categories, category?.id ?? null), [categories, category]);
  const form = useForm<CategoryFormValues>({
    resolver: zodResolver(categoryFormSchema),
    defaultValues: categoryFormDefaults(category),
  });
  const { errors, isSubmitting } = form.formState;
  // The revision the edit is made from: the opened one, or the colleague's after a conflict.
  const [revision, setRevision] = useState(category?.revision);

  const save = form.handleSubmit(async (values) => {
    const write = categoryWrite(values);
    // An update may answer with no body, so success is marked by the write itself returning.
    let saved = false;
    await runAction({
      run: async () => {
        await (category
          ? qApi.updateCategory(withBaseRevision({ id: category.id, ...write }, revision))
          : qApi.createCategory(write));
        saved = true;
      },
      success: editing ? "分类更新成功" : "分类创建成功",
      fallback: editing ? "更新分类失败" : "创建分类失败",
      followUp: () => invalidateBankKeys(queryClient, bankKeys.categories()),
      // The form shows the colleague's version, to edit again from there.
      onConflict: async (error) => {
        const current = conflictCurrent<Category>(error);
        if (current) {
          setRevision(current.revision);
          form.reset(categoryFormDefaults(current));
        }
        await invalidateBankKeys(queryClient, bankKeys.categories());
      },
    });
    if (saved) onDone();
  });

  return (
    <DialogContent onCloseAutoFocus={onCloseAutoFocus}>
      <div className="flex flex-col gap-1">
        <DialogTitle>{editing ? "编辑分类" : "新建分类"}</DialogTitle>
        <DialogDescription>{editing ? "修改分类的基本信息。" : "添加一个新的分类。"}</DialogDescription>
      </div>
      <form className="flex flex-col gap-4" noValidate onSubmit={(event) => void save(event)}>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-name`}>名称</Label>
          <Input
            id={`${id}-name`}
            aria-invalid={errors.name ? true : undefined}
            aria-describedby={errors.name ? `${id}-name-error` : undefined}
            {...form.register("name")}
          />
          {errors.name && (
            <p id={`${id}-name-error`} className="text-sm text-destructive">
              {errors.name.message}
            </p>
          )}
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-parent`}>父级分类</Label>
          <Controller
            control={form.control}
            name="parentId"
            render={({ field }) => (
              <Select
                id={`${id}-parent`}
                className="w-full"
                value={field.value}
                onValueChange={field.onChange}
                options={[
                  { value: NO_PARENT, label: "无 (顶级分类)" },
                  ...choices.map((row) => ({ value: row.id, label: categoryOptionLabel(row) })),
                ]}
              />
            )}
          />
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-order`}>排序</Label>
          <Input
            id={`${id}-order`}
            type="number"
            step={1}
            aria-invalid={errors.sortOrder ? true : undefined}
            aria-describedby={errors.sortOrder ? `${id}-order-error` : undefined}
            {...form.register("sortOrder")}
          />
          {errors.sortOrder && (
            <p id={`${id}-order-error`} className="text-sm text-destructive">
              {errors.sortOrder.message}
            </p>
          )}
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-description`}>描述</Label>
          <textarea
            id={`${id}-description`}
            rows={3}
            className={fieldClass}
            {...form.register("description")}
          />
        </div>
        <div className="flex justify-end gap-2">
          <DialogClose asChild>
            <Button type="button" variant="outline" disabled={isSubmitting}>
              取消
            </Button>
          </DialogClose>
          <Button type="submit" disabled={isSubmitting}>
            {isSubmitting ? "保存中..." : "保存"}
          </Button>
        </div>
      </form>
    </DialogContent>
  );
}
