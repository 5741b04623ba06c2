// Every structure change of the edit mode: one server operation, a toast, and a reload of the paper.
import { useQueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";

export type PaperActions = ReturnType<typeof usePaperActions>;

export function usePaperActions(paperId: string) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  return useMemo(() => {
    const act = (run: () => Promise<unknown>, fallback: string, success?: string) =>
      runAction({
        run,
        success,
        fallback,
        followUp: () => invalidateBankKeys(queryClient, bankKeys.paper(paperId)),
      });
    return {
      addSection: () => act(() => qApi.createPaperSection({ paperId }), "新增题块失败", "已新增题块"),
      renameSection: (id: string, title: string) =>
        act(() => qApi.updatePaperSection({ id, title }), "更新题块失败"),
      describeSection: (id: string, description: string) =>
        act(() => qApi.updatePaperSection({ id, description }), "更新题块失败"),
      deleteSection: (id: string) => act(() => qApi.deletePaperSection({ id }), "删除题块失败", "题块已删除"),
      reorderSections: (sectionIds: string[]) =>
        act(() => qApi.reorderPaperSections({ sectionIds }), "题块排序更新失败"),
      reorderItems: (itemIds: string[]) => act(() => qApi.reorderPaperItems({ itemIds }), "题目排序更新失败"),
      setScore: (id: string, score: number) => act(() => qApi.updatePaperItem({ id, score }), "更新分值失败"),
      /** One score for every item given, one after another; resolves with their number, or undefined. */
      setScores: (itemIds: readonly string[], score: number) =>
        act(
          async () => {
            for (const id of itemIds) await qApi.updatePaperItem({ id, score });
            return itemIds.length;
          },
          "更新分值失败",
          `已统一为每题 ${score} 分`,
        ),
      moveItem: (id: string, sectionId: string) =>
        act(() => qApi.updatePaperItem({ id, sectionId }), "移动题目失败", "题目已移动到目标题块"),
      removeItem: (id: string) => act(() => qApi.deletePaperItem({ id }), "移除题目失败", "题目已移除"),
    };
  }, [qApi, queryClient, paperId]);
}
