// A confirmation anchored to its trigger, or, shared by many buttons, to the one that asked. While
// the action runs both buttons are disabled; an error that reaches here keeps the popover open with
// its message, anything else closes it.
import { TriangleAlert } from "lucide-react";
import { type ReactNode, useEffect, useId, useRef, useState } from "react";
import { Button } from "./button";
import { errorMessage } from "./error-message";
import { Popover, PopoverAnchor, PopoverContent, PopoverTrigger } from "./popover";

type ConfirmOptions = {
  onConfirm: () => unknown;
  title?: string;
  description?: ReactNode;
  confirmText?: string;
  side?: "top" | "right" | "bottom" | "left";
  align?: "start" | "center" | "end";
};

export type ConfirmPopoverProps = ConfirmOptions & {
  /** The trigger, one focusable element. */
  children: ReactNode;
};

/**
 * One confirmation shared by many buttons (a table's rows): open while `anchor` is set, beside it.
 * Each row then holds a plain button instead of a popover of its own.
 */
export type AnchoredConfirmProps = ConfirmOptions & {
  anchor: HTMLElement | null;
  /** Asked to clear `anchor`; focus then goes back to it. */
  onClose: () => void;
};

const FALLBACK_ERROR = "操作失败，请稍后重试";
/** The error stays while the closing animation could still show it. */
const CLEAR_ERROR_AFTER_MS = 200;

/** The running action and its error; `changeOpen` refuses to close while the action runs. */
function useConfirmState(onConfirm: () => unknown, setOpen: (open: boolean) => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const clearTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(clearTimer.current), []);

  const changeOpen = (next: boolean) => {
    if (busy) return;
    setOpen(next);
    clearTimeout(clearTimer.current);
    if (!next) clearTimer.current = setTimeout(() => setError(null), CLEAR_ERROR_AFTER_MS);
  };

  const confirm = async () => {
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
      setBusy(false);
      setOpen(false);
    } catch (failure) {
      setBusy(false);
      setError(errorMessage(failure, FALLBACK_ERROR));
    }
  };
  return { busy, error, changeOpen, confirm };
}

export function ConfirmPopover({ children, onConfirm, ...options }: ConfirmPopoverProps) {
  const [open, setOpen] = useState(false);
  const state = useConfirmState(onConfirm, setOpen);
  return (
    <Popover open={open} onOpenChange={state.changeOpen}>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <ConfirmContent {...options} {...state} />
    </Popover>
  );
}

export function AnchoredConfirm({ anchor, onClose, onConfirm, ...options }: AnchoredConfirmProps) {
  const state = useConfirmState(onConfirm, (open) => {
    if (!open) onClose();
  });
  // The anchor outlives its clearing, so that focus can return to it.
  const [anchorRef] = useState<{ current: HTMLElement | null }>(() => ({ current: null }));
  if (anchor) anchorRef.current = anchor;
  return (
    <Popover open={anchor !== null} onOpenChange={state.changeOpen}>
      {anchorRef.current && <PopoverAnchor virtualRef={anchorRef as { current: HTMLElement }} />}
      <ConfirmContent
        {...options}
        {...state}
        onCloseAutoFocus={(event) => {
          event.preventDefault();
          if (anchorRef.current?.isConnected) anchorRef.current.focus();
        }}
      />
    </Popover>
  );
}

function ConfirmContent({
  title = "确定执行此操作吗？",
  description,
  confirmText = "确定",
  side,
  align,
  busy,
  error,
  changeOpen,
  confirm,
  onCloseAutoFocus,
}: Omit<ConfirmOptions, "onConfirm"> &
  ReturnType<typeof useConfirmState> & { onCloseAutoFocus?: (event: Event) => void }) {
  // The popover is a dialog: its title names it.
  const titleId = useId();
  return (
    <PopoverContent
      side={side}
      align={align}
      className="flex flex-col gap-3"
      aria-labelledby={titleId}
      onCloseAutoFocus={onCloseAutoFocus}
    >
      <div className="flex gap-2">
        <TriangleAlert aria-hidden className="mt-0.5 size-4 shrink-0 text-destructive" />
        <div className="flex flex-col gap-1">
          <p id={titleId} className="text-sm font-medium">
            {title}
          </p>
          {error ? (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          ) : (
            description && <div className="text-sm text-muted-foreground">{description}</div>
          )}
        </div>
      </div>
      <div className="flex justify-end gap-2">
        <Button variant="outline" size="sm" disabled={busy} onClick={() => changeOpen(false)}>
          取消
        </Button>
        <Button variant="destructive" size="sm" disabled={busy} onClick={() => void confirm()}>
          {busy ? "处理中..." : confirmText}
        </Button>
      </div>
    </PopoverContent>
  );
}
