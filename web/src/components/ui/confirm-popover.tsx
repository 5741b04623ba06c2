// A confirmation anchored to its trigger. While the action runs both buttons are disabled; an error
// that reaches here keeps the popover open with its message, anything else closes it.
import { TriangleAlert } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { Button } from "./button";
import { errorMessage } from "./error-message";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export type ConfirmPopoverProps = {
  /** The trigger, one focusable element. */
  children: ReactNode;
  onConfirm: () => unknown;
  title?: string;
  description?: ReactNode;
  confirmText?: string;
  side?: "top" | "right" | "bottom" | "left";
  align?: "start" | "center" | "end";
};

const FALLBACK_ERROR = "操作失败，请稍后重试";
/** The error stays while the closing animation could still show it. */
const CLEAR_ERROR_AFTER_MS = 200;

export function ConfirmPopover({
  children,
  onConfirm,
  title = "确定执行此操作吗？",
  description,
  confirmText = "确定",
  side,
  align,
}: ConfirmPopoverProps) {
  const [open, setOpen] = useState(false);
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

  return (
    <Popover open={open} onOpenChange={changeOpen}>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent side={side} align={align} className="flex flex-col gap-3">
        <div className="flex gap-2">
          <TriangleAlert aria-hidden className="mt-0.5 size-4 shrink-0 text-destructive" />
          <div className="flex flex-col gap-1">
            <p className="text-sm font-medium">{title}</p>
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
    </Popover>
  );
}
