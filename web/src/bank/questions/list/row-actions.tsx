// The edit and delete actions of a question row. A page draws up to two hundred of them at once,
// so the edit action is a plain link that the router follows. The delete action's confirmation is
// set up with the row: drawing it only once the pointer arrived swapped the button under a click
// already under way, and the click was lost.
import { useRouter } from "@tanstack/react-router";
import { Pencil, Trash2 } from "lucide-react";
import { type MouseEvent, useEffect, useRef } from "react";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";

/** How long the pointer rests on the link before the editor is loaded ahead, as for router links. */
const PRELOAD_DELAY_MS = 50;

/** A plain click: the router opens the editor; any other click is the browser's. */
function isPlainClick(event: MouseEvent): boolean {
  return (
    event.button === 0 &&
    !event.defaultPrevented &&
    !(event.metaKey || event.altKey || event.ctrlKey || event.shiftKey)
  );
}

export function EditQuestionLink({ id }: { id: string }) {
  const router = useRouter();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const target = { to: "/q/questions/$id", params: { id } } as const;
  const preload = () => {
    clearTimeout(timer.current);
    router.preloadRoute(target).catch(() => undefined);
  };
  const preloadSoon = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(preload, PRELOAD_DELAY_MS);
  };
  const cancel = () => clearTimeout(timer.current);
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!isPlainClick(event)) return;
    event.preventDefault();
    cancel();
    void router.navigate(target);
  };
  return (
    <Button variant="ghost" size="icon-sm" asChild>
      <a
        href={router.history.createHref(`/q/questions/${encodeURIComponent(id)}`)}
        aria-label="编辑"
        title="编辑"
        onClick={open}
        onMouseEnter={preloadSoon}
        onFocus={preloadSoon}
        onTouchStart={preload}
        onMouseLeave={cancel}
        onBlur={cancel}
      >
        <Pencil aria-hidden />
      </a>
    </Button>
  );
}

export function DeleteQuestionButton({ onConfirm }: { onConfirm: () => unknown }) {
  return (
    <ConfirmPopover title="确定要删除此题目吗？" onConfirm={onConfirm} align="end">
      <Button variant="ghost" size="icon-sm" aria-label="删除" title="删除" className="text-destructive">
        <Trash2 aria-hidden />
      </Button>
    </ConfirmPopover>
  );
}
