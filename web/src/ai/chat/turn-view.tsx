// One turn of the transcript: the user's bubble, the process timeline and the response.
import { memo, useEffect, useState } from "react";
import { LazyMarkdownView } from "@/components/rich-text/lazy";
import { cn } from "@/components/ui/cn";
import { ProposalCard } from "../proposals/proposal-card";
import { ChatTurnBulkBars } from "../proposals/turn-bulk-bars";
import { SkillRunCard } from "../skills/run/skill-run-card";
import { isProposal } from "../transcript/transcript";
import { CopyButton } from "./copy-button";
import { StepDetails } from "./step-details";
import {
  formatDuration,
  STEP_BADGES,
  type Step,
  type StepStatus,
  stepSubtitle,
  stepTitle,
  type Turn,
  turnElapsed,
} from "./turns";

const STATUS_LABELS: Record<StepStatus, string> = {
  running: "执行中",
  done: "已完成",
  error: "出错",
  cancelled: "已停止",
};

/** The current time, ticking once a second only while `live`. */
function useTicking(live: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!live) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [live]);
  return live ? now : Date.now();
}

function stepDuration(step: Step, now: number): string {
  if (step.status === "running")
    return step.startedAt !== undefined ? formatDuration(now - step.startedAt) : "";
  return step.durationMs !== undefined ? formatDuration(step.durationMs) : "";
}

type Titles = { capabilityTitle: (id: string) => string | undefined; chatId: string };

function StepRow({
  step,
  index,
  now,
  capabilityTitle,
  chatId,
}: { step: Step; index: number; now: number } & Titles) {
  const expandable = step.kind !== "proposal";
  const [open, setOpen] = useState(
    step.status === "error" || (step.kind === "thinking" && step.status === "running"),
  );
  const title = stepTitle(step, capabilityTitle);
  const subtitle = stepSubtitle(step);
  const row = (
    <>
      <span className="font-mono text-xs text-muted-foreground">{String(index + 1).padStart(2, "0")}</span>
      <span className="rounded bg-muted px-1.5 text-xs">{STEP_BADGES[step.kind]}</span>
      <span data-step-title className="min-w-0 truncate text-sm">
        {title}
      </span>
      {subtitle && <span className="min-w-0 truncate text-xs text-muted-foreground">{subtitle}</span>}
      <span className="ml-auto flex shrink-0 gap-2 text-xs text-muted-foreground">
        {step.status === "running" && <span>运行中</span>}
        <span>{stepDuration(step, now)}</span>
      </span>
    </>
  );
  return (
    <li
      data-step-kind={step.kind}
      className={cn("flex flex-col gap-1", step.status === "error" && "text-red-700 dark:text-red-400")}
    >
      {expandable ? (
        <button
          type="button"
          aria-expanded={open}
          className="flex w-full items-center gap-2 rounded px-1 py-0.5 text-left hover:bg-muted"
          onClick={() => setOpen(!open)}
        >
          {row}
        </button>
      ) : (
        <div className="flex items-center gap-2 px-1 py-0.5">{row}</div>
      )}
      {expandable && open && (
        <div className="ml-8 text-foreground">
          <StepDetails step={step} capabilityTitle={capabilityTitle} />
        </div>
      )}
      {step.kind === "proposal" && step.item && isProposal(step.item) && (
        <div id={`proposal-${step.item.id}`} className="ml-8">
          <ProposalCard item={step.item} chatId={chatId} />
        </div>
      )}
    </li>
  );
}

function activity(turn: Turn, capabilityTitle: Titles["capabilityTitle"]): string {
  const running = [...turn.steps].reverse().find((s) => s.status === "running");
  if (running) return `正在 ${stepTitle(running, capabilityTitle)}`;
  return turn.response?.state === "streaming" ? "正在撰写回复" : "";
}

function ProcessSection({ turn, live, capabilityTitle, chatId }: { turn: Turn; live: boolean } & Titles) {
  const [toggled, setToggled] = useState<boolean | null>(null);
  const now = useTicking(turn.status === "running");
  const open = toggled ?? (live || turn.process.some(isProposal));
  const failed = turn.steps.filter((s) => s.status === "error").length;
  const elapsed = turnElapsed(turn, now);
  const doing = turn.status === "running" ? activity(turn, capabilityTitle) : "";
  return (
    <section aria-label="处理过程" className="rounded-md border border-border bg-background/50 text-sm">
      <button
        type="button"
        aria-expanded={open}
        className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-xs"
        onClick={() => setToggled(!open)}
      >
        <span className="font-medium">{STATUS_LABELS[turn.status]}</span>
        <span>{turn.steps.length} 步</span>
        {doing && <span className="truncate text-muted-foreground">· {doing}</span>}
        <span className="ml-auto flex gap-2 text-muted-foreground">
          {failed > 0 && <span className="text-red-700 dark:text-red-400">{failed} 步失败</span>}
          {elapsed !== undefined && <span>{formatDuration(elapsed)}</span>}
          <span aria-hidden>{open ? "▾" : "▸"}</span>
        </span>
      </button>
      {open && (
        <>
          <ol className="flex flex-col gap-1 px-2 pb-1">
            {turn.steps.map((step, index) => (
              <StepRow
                key={step.id}
                step={step}
                index={index}
                now={now}
                capabilityTitle={capabilityTitle}
                chatId={chatId}
              />
            ))}
          </ol>
          <button
            type="button"
            className="w-full border-t border-border py-1 text-xs text-muted-foreground hover:bg-muted"
            onClick={() => setToggled(false)}
          >
            收起
          </button>
        </>
      )}
    </section>
  );
}

function Response({ turn }: { turn: Turn }) {
  const response = turn.response;
  if (!response) return null;
  const streaming = response.state === "streaming";
  return (
    <div className="flex flex-col gap-1" data-testid="chat-response">
      {(response.text !== "" || streaming) && (
        <div className="flex items-end gap-0.5">
          <LazyMarkdownView text={response.text} streaming={streaming} />
          {streaming && (
            <span aria-hidden className="animate-pulse">
              ▍
            </span>
          )}
        </div>
      )}
      {response.state === "cancelled" && <p className="text-xs text-muted-foreground">已停止</p>}
      {response.error && <p className="text-sm text-red-700 dark:text-red-400">{response.error}</p>}
      {!streaming && (response.usage || response.text) && (
        <div className="flex items-center gap-2 text-xs text-muted-foreground">
          {response.usage && <span>本轮 {response.usage}</span>}
          {response.text && <CopyButton text={response.text} />}
        </div>
      )}
    </div>
  );
}

export type TurnViewProps = { turn: Turn; live: boolean } & Titles;

function TurnViewBody({ turn, live, capabilityTitle, chatId }: TurnViewProps) {
  return (
    <article className="flex flex-col gap-3">
      {turn.user && (
        <div className="flex flex-col items-end gap-1">
          <div className="max-w-[80%] whitespace-pre-wrap rounded-2xl bg-primary/10 px-4 py-2 text-sm">
            {turn.user.text}
          </div>
          <CopyButton text={turn.user.text} label="复制这条消息" />
        </div>
      )}
      {turn.steps.length > 0 && (
        <ProcessSection turn={turn} live={live} capabilityTitle={capabilityTitle} chatId={chatId} />
      )}
      {turn.process
        .filter((item) => item.kind === "skill")
        .map((item) =>
          item.kind === "skill" ? (
            <div key={item.id} id={`skill-${item.id}`}>
              <SkillRunCard item={item} title={capabilityTitle(item.capabilityId)} />
            </div>
          ) : null,
        )}
      <ChatTurnBulkBars turnItems={turn.process} />
      <Response turn={turn} />
    </article>
  );
}

/** A turn whose items are the same objects renders nothing new; streaming changes only the last turn. */
function sameTurn(a: TurnViewProps, b: TurnViewProps): boolean {
  if (a.live !== b.live || a.capabilityTitle !== b.capabilityTitle || a.chatId !== b.chatId) return false;
  const x = a.turn;
  const y = b.turn;
  return (
    x.id === y.id &&
    x.user === y.user &&
    x.response === y.response &&
    x.process.length === y.process.length &&
    x.process.every((item, index) => item === y.process[index])
  );
}

export const TurnView = memo(TurnViewBody, sameTurn);
