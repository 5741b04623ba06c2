// Every structure change of the edit mode: one server operation, a toast, and a reload of the paper.
// Each write is made from the paper's revision; one refused because a colleague changed the paper
// shows their message and reloads the paper.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef } from "react";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { BaseRevision } from "@/lib/records";

export type PaperActions = ReturnType<typeof usePaperActions>;

/** `revision`: the paper's as loaded; absent from a server without revisions (then none is sent). */
export function usePaperActions(paperId: string, revision?: number) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  // The revision the next write is made from: the loaded one, raised by one by each write this screen
  // makes (every write to a paper raises it by one) until the reload brings the paper again.
  const next = useRef(revision);
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  useEffect(() => {
    next.current = revision;
  }, [revision]);
  return useMemo(() => {
    const reload = () => invalidateBankKeys(queryClient, bankKeys.paper(paperId));
    const act = (run: () => Promise<unknown>, fallback: string, success?: string) =>
      runAction({ run, success, fallback, followUp: reload, onConflict: reload });
    // Writes go one after another: two in flight from one revision would refuse each other.
    const write = (send: (base: BaseRevision) => Promise<unknown>) => {
      const run = queue.current
        .catch(() => undefined)
        .then(async () => {
          const base = next.current;
          await send(base === undefined ? {} : { baseRevision: base });
          if (base !== undefined) next.current = base + 1;
        });
      queue.current = run;
      return run;
    };
    return {
      addSection: () =>
        act(() => write((b) => qApi.createPaperSection({ paperId, ...b })), "新增题块失败", "已新增题块"),
      renameSection: (id: string, title: string) =>
        act(() => write((b) => qApi.updatePaperSection({ id, title, ...b })), "更新题块失败"),
      describeSection: (id: string, description: string) =>
        act(() => write((b) => qApi.updatePaperSection({ id, description, ...b })), "更新题块失败"),
      deleteSection: (id: string) =>
        act(() => write((b) => qApi.deletePaperSection({ id, ...b })), "删除题块失败", "题块已删除"),
      reorderSections: (sectionIds: string[]) =>
        act(() => write((b) => qApi.reorderPaperSections({ sectionIds, ...b })), "题块排序更新失败"),
      reorderItems: (itemIds: string[]) =>
        act(() => write((b) => qApi.reorderPaperItems({ itemIds, ...b })), "题目排序更新失败"),
      setScore: (id: string, score: number) =>
        act(() => write((b) => qApi.updatePaperItem({ id, score, ...b })), "更新分值失败"),
      /** One score for every item given, one after another; resolves with their number, or undefined. */
      setScores: (itemIds: readonly string[], score: number) =>
        act(
          async () => {
            for (const id of itemIds) await write((b) => qApi.updatePaperItem({ id, score, ...b }));
            return itemIds.length;
          },
          "更新分值失败",
          `已统一为每题 ${score} 分`,
        ),
      moveItem: (id: string, sectionId: string) =>
        act(
          () => write((b) => qApi.updatePaperItem({ id, sectionId, ...b })),
          "移动题目失败",
          "题目已移动到目标题块",
        ),
      /** Adds one question without a toast; rejects with the failure for the caller's report. */
      addItem: (sectionId: string, questionId: string) =>
        write((b) => qApi.addPaperItem({ sectionId, questionId, ...b })),
      removeItem: (id: string) =>
        act(() => write((b) => qApi.deletePaperItem({ id, ...b })), "移除题目失败", "题目已移除"),
    };
  }, [qApi, queryClient, paperId]);
}
