// The edit and delete actions of a question row. A page draws up to two hundred of them at once,
// so each is light: the edit action is a plain link that the router follows, and the delete action
// a plain button that opens the table's one confirmation beside itself (a popover per row cost
// memory; one set up lazily, when the pointer arrived, swapped the button under a click already
// under way and lost it).
import { useRouter } from "@tanstack/react-router";
import { type MouseEvent, useEffect, useRef } from "react";
import { Button } from "@/components/ui/button";
import { RowIcon } from "./row-icon";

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
        <RowIcon shape="pencil" />
      </a>
    </Button>
  );
}

export function DeleteQuestionButton({ onAsk }: { onAsk: (button: HTMLElement) => void }) {
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label="删除"
      aria-haspopup="dialog"
      title="删除"
      className="text-destructive"
      onClick={(event) => onAsk(event.currentTarget)}
    >
      <RowIcon shape="trash" />
    </Button>
  );
}

export function RestoreQuestionButton({ onRestore }: { onRestore: () => void }) {
  return (
    <Button variant="ghost" size="sm" className="h-7 px-2 text-xs" onClick={onRestore}>
      取消归档
    </Button>
  );
}
