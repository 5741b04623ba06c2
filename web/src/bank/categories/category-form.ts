// The category dialog's fields: their schema, their start values and the write they make.
import { z } from "zod";
import type { CreateCategoryArgs } from "@/lib/qapi/types";
import type { Category } from "@/lib/records";

export const NO_PARENT = "none";

export const categoryFormSchema = z.object({
  name: z.string().refine((name) => name.trim() !== "", "请输入分类名称"),
  parentId: z.string(),
  sortOrder: z.string().regex(/^\s*-?\d*\s*$/, "排序必须是整数"),
  description: z.string(),
});

export type CategoryFormValues = z.infer<typeof categoryFormSchema>;

export function categoryFormDefaults(category: Category | null): CategoryFormValues {
  return {
    name: category?.name ?? "",
    parentId: category?.parentId ?? NO_PARENT,
    sortOrder: String(category?.sortOrder ?? 0),
    description: category?.description ?? "",
  };
}

/** The four fields every save sends: the name as typed, no parent for "none", 0 for an empty order. */
export function categoryWrite(values: CategoryFormValues): Required<CreateCategoryArgs> {
  const order = values.sortOrder.trim();
  return {
    name: values.name,
    description: values.description,
    parentId: values.parentId === NO_PARENT ? null : values.parentId,
    sortOrder: order === "" ? 0 : Number.parseInt(order, 10),
  };
}
