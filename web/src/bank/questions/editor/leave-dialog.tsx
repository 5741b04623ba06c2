// Asks before an edited question is left. The navigation waits for the answer in both modes: the
// desktop window's native confirm answers asynchronously, too late for the router's blocker.
import { useBlocker } from "@tanstack/react-router";
import type { RefObject } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";

export const LEAVE_UNSAVED = "当前题目尚未保存，离开后修改将丢失。确定离开吗？";

/** Holds every navigation while `dirty` is set until the user answers; 取消 (or Esc) stays. */
export function LeaveGuard({ dirty }: { dirty: RefObject<boolean> }) {
  const blocker = useBlocker({
    shouldBlockFn: () => dirty.current,
    enableBeforeUnload: () => dirty.current,
    withResolver: true,
  });
  const open = blocker.status === "blocked";
  return (
    <AlertDialog
      open={open}
      onOpenChange={(next) => {
        if (!next && blocker.status === "blocked") blocker.reset();
      }}
    >
      <AlertDialogContent>
        <AlertDialogTitle>离开此页面？</AlertDialogTitle>
        <AlertDialogDescription>{LEAVE_UNSAVED}</AlertDialogDescription>
        <div className="flex justify-end gap-2">
          <AlertDialogCancel asChild>
            <Button variant="outline">取消</Button>
          </AlertDialogCancel>
          {/* Not a closing action: closing would reset the blocker; the dialog goes once it proceeds. */}
          <Button variant="destructive" onClick={() => blocker.proceed?.()}>
            确定
          </Button>
        </div>
      </AlertDialogContent>
    </AlertDialog>
  );
}
