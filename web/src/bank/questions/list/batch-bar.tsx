// The floating bar of actions on the selected rows.
import { Archive, ArchiveRestore, Trash2, X } from "lucide-react";
import { type KeyboardEvent, type ReactNode, useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { Tooltip } from "@/components/ui/tooltip";
import { barKeyTarget } from "./bar-keys";

const ENTITY = "题目";
/** How long the selection announcement stays in the live region. */
const ANNOUNCE_MS = 3000;

export type BatchBarProps = {
  count: number;
  /** Changes with every change of the selection, also one that keeps the count. */
  selectionKey: string;
  onClear: () => void;
  onArchive: () => Promise<unknown>;
  onDelete: () => Promise<unknown>;
  /** Shown in the delete confirmation, under its title. */
  deleteNote?: ReactNode;
  /** Given while the list shows archived questions: brings the selected ones back. */
  onRestore?: () => Promise<unknown>;
};

export function BatchBar({
  count,
  selectionKey,
  onClear,
  onArchive,
  onDelete,
  deleteNote,
  onRestore,
}: BatchBarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const announcement = useAnnouncement(count, selectionKey);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const buttons = Array.from(
      bar.current?.querySelectorAll<HTMLButtonElement>("button:not(:disabled)") ?? [],
    );
    const target = event.target as HTMLElement;
    const inMenu =
      target.closest('[role="menu"]') !== null ||
      ["menu", "true"].includes(target.getAttribute("aria-haspopup") ?? "");
    const action = barKeyTarget(
      event.key,
      buttons.indexOf(target as HTMLButtonElement),
      buttons.length,
      inMenu,
    );
    if (action === null) return;
    event.preventDefault();
    if (action === "clear") onClear();
    else buttons[action]?.focus();
  };

  return (
    <>
      <div aria-live="polite" className="sr-only">
        {announcement}
      </div>
      {count > 0 && (
        <div
          ref={bar}
          role="toolbar"
          aria-label={`针对 ${count} 个已选 ${ENTITY} 的批量操作`}
          onKeyDown={onKeyDown}
          className="fixed bottom-16 left-1/2 z-40 flex -translate-x-1/2 items-center gap-2 rounded-full border border-border bg-popover px-3 py-2 text-sm shadow-lg"
        >
          <Tooltip content="清除选择 (Escape)" side="top">
            <Button
              variant="ghost"
              size="icon-sm"
              className="rounded-full"
              aria-label="清除选择"
              onClick={onClear}
            >
              <X aria-hidden />
            </Button>
          </Tooltip>
          <span className="flex items-center gap-1.5 whitespace-nowrap">
            <span
              role="img"
              aria-label={`已选 ${count} 项`}
              className="rounded-full bg-primary px-2 text-xs font-medium text-primary-foreground"
            >
              {count}
            </span>
            项已选的 {ENTITY}
          </span>
          <span aria-hidden className="mx-1 h-5 w-px bg-border" />
          {onRestore && (
            <ConfirmPopover title="批量取消归档确认" onConfirm={onRestore} side="top">
              <Button variant="outline" size="sm">
                <ArchiveRestore aria-hidden />
                取消归档
              </Button>
            </ConfirmPopover>
          )}
          <ConfirmPopover title="批量归档确认" onConfirm={onArchive} side="top">
            <Button variant="outline" size="sm">
              <Archive aria-hidden />
              批量归档
            </Button>
          </ConfirmPopover>
          <ConfirmPopover title="批量删除确认" description={deleteNote} onConfirm={onDelete} side="top">
            <Button variant="destructive" size="sm">
              <Trash2 aria-hidden />
              批量删除
            </Button>
          </ConfirmPopover>
        </div>
      )}
    </>
  );
}

/** Announces a changed selection, then clears the text. */
function useAnnouncement(count: number, selectionKey: string): string {
  const [text, setText] = useState("");
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new selection of the same size is announced too
  useEffect(() => {
    if (count === 0) {
      setText("");
      return;
    }
    setText(`已选择 ${count} 个${ENTITY}。批量操作工具栏已可用。`);
    const timer = setTimeout(() => setText(""), ANNOUNCE_MS);
    return () => clearTimeout(timer);
  }, [count, selectionKey]);
  return text;
}
