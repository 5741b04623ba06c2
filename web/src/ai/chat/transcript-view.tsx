// The scrolling transcript: turns, following the end while the user has not scrolled away, and the
// floating button back to the latest content.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Transcript } from "../transcript/transcript";
import { followsAfterScroll } from "./follow-end";
import { TurnView } from "./turn-view";
import { buildTurns } from "./turns";

export function TranscriptView({
  items,
  busy,
  chatId,
  capabilityTitle,
  empty,
}: {
  items: Transcript;
  busy: boolean;
  chatId: string;
  capabilityTitle: (id: string) => string | undefined;
  empty: React.ReactNode;
}) {
  const turns = useMemo(() => buildTurns(items), [items]);
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  const lastTop = useRef(0);
  const [notFollowing, setNotFollowing] = useState(false);
  const [fresh, setFresh] = useState(false);

  const toBottom = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTop = element.scrollHeight;
    lastTop.current = element.scrollTop;
  }, []);

  const follow = useCallback(() => {
    following.current = true;
    setNotFollowing(false);
    setFresh(false);
    toBottom();
  }, [toBottom]);

  // Another conversation (or a new one): to the bottom at once and once more on the next frame.
  // biome-ignore lint/correctness/useExhaustiveDependencies: runs for each conversation shown
  useLayoutEffect(() => {
    follow();
    const frame = requestAnimationFrame(toBottom);
    return () => cancelAnimationFrame(frame);
  }, [chatId, follow, toBottom]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: runs on every change of the transcript
  useLayoutEffect(() => {
    if (following.current) toBottom();
    else setFresh(true);
  }, [items, toBottom]);

  useEffect(() => {
    const element = content.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (following.current) toBottom();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [toBottom]);

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    const top = element.scrollTop;
    const fromBottom = element.scrollHeight - element.clientHeight - top;
    const next = followsAfterScroll(following.current, { top, previousTop: lastTop.current, fromBottom });
    if (next !== following.current) {
      following.current = next;
      setNotFollowing(!next);
      if (next) setFresh(false);
    }
    lastTop.current = top;
  };

  return (
    <div className="relative min-h-0 flex-1">
      <div
        ref={scroller}
        onScroll={onScroll}
        className="h-full overflow-y-auto"
        data-testid="chat-transcript"
      >
        <div ref={content} className="mx-auto flex w-full max-w-3xl flex-col gap-6 px-4 py-6">
          {turns.length === 0
            ? empty
            : turns.map((turn, index) => (
                <TurnView
                  key={turn.id}
                  turn={turn}
                  live={turn.status === "running" || (busy && index === turns.length - 1)}
                  capabilityTitle={capabilityTitle}
                  chatId={chatId}
                />
              ))}
        </div>
      </div>
      {notFollowing && (
        <button
          type="button"
          onClick={follow}
          className="absolute bottom-3 left-1/2 -translate-x-1/2 rounded-full border border-border bg-background px-3 py-1 text-xs shadow"
        >
          ↓ {fresh ? "有新内容" : "回到最新"}
        </button>
      )}
    </div>
  );
}
