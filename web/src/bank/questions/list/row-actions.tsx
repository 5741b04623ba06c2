// The edit and delete actions of a question row. A page draws up to two hundred of them at once,
// so they stay light: the edit action is a plain link that the router follows, and the delete
// action sets up its confirmation only once the pointer or the focus reaches it.
import { useRouter } from "@tanstack/react-router";
import { Pencil, Trash2 } from "lucide-react";
import { type MouseEvent, useEffect, useLayoutEffect, useRef, useState } from "react";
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

/** "idle" draws the plain button; the others have the confirmation and say what to repeat on it. */
type DeleteState = "idle" | "ready" | "focus" | "open";

export function DeleteQuestionButton({ onConfirm }: { onConfirm: () => unknown }) {
  const [state, setState] = useState<DeleteState>("idle");
  const button = useRef<HTMLButtonElement>(null);
  // The button is drawn anew inside the confirmation: give it the focus or the click it just had.
  useLayoutEffect(() => {
    if (state === "focus") button.current?.focus();
    if (state === "open") button.current?.click();
  }, [state]);
  const idle = state === "idle";
  const trigger = (
    <Button
      ref={button}
      variant="ghost"
      size="icon-sm"
      aria-label="删除"
      title="删除"
      className="text-destructive"
      onPointerEnter={idle ? () => setState("ready") : undefined}
      onFocus={idle ? () => setState("focus") : undefined}
      onClick={idle ? () => setState("open") : undefined}
    >
      <Trash2 aria-hidden />
    </Button>
  );
  if (idle) return trigger;
  return (
    <ConfirmPopover title="确定要删除此题目吗？" onConfirm={onConfirm} align="end">
      {trigger}
    </ConfirmPopover>
  );
}
