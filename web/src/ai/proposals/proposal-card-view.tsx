// One proposal card: header (type tag, heading, state), body, reason, failure details and actions.
// It shows state and forwards presses; the caller owns apply, undo and dismiss.
import { Link } from "@tanstack/react-router";
import { toast } from "sonner";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import {
  APPLIED_LINKS,
  APPLY_NOTES,
  applyLabel,
  CARD_TAGS,
  confirmation,
  heading,
  stateLabel,
} from "./card-texts";
import { ProposalBody } from "./proposal-body";
import { isOpen, type ProposalState, type TypedProposal } from "./proposal-kinds";

export type ProposalCardViewProps = {
  proposal: TypedProposal;
  state: ProposalState;
  error?: string | undefined;
  busy: boolean;
  categories: ReadonlyMap<string, string>;
  /** Inside a question batch: no tag, only a coloured left border. */
  flat?: boolean;
  onApply: () => void;
  onDismiss: () => void;
};

function copyReport(report: string) {
  navigator.clipboard.writeText(report).then(
    () => toast.success("错误详情已复制"),
    () => toast.error("复制失败"),
  );
}

export function ProposalCardView(props: ProposalCardViewProps) {
  const { proposal, state, error, busy, flat } = props;
  const border =
    state === "failed" ? "border-destructive" : state === "pending" ? "border-primary" : "border-border";
  const ask = confirmation(proposal);
  const label = applyLabel(proposal, state, busy);
  const note = APPLY_NOTES[proposal.kind];
  const link = APPLIED_LINKS[proposal.kind];
  const apply = ask ? (
    <ConfirmPopover title={ask.title} description={ask.text} confirmText="确认删除" onConfirm={props.onApply}>
      <Button size="sm" variant="destructive" disabled={busy}>
        {label}
      </Button>
    </ConfirmPopover>
  ) : (
    <Button size="sm" disabled={busy} onClick={props.onApply}>
      {label}
    </Button>
  );
  return (
    <article
      aria-label={heading(proposal)}
      className={cn(
        "space-y-2 rounded-md bg-card p-3",
        flat ? cn("border-l-4", border) : cn("border", border),
      )}
    >
      <header className="flex items-center gap-2">
        {flat ? null : <Badge variant="secondary">{CARD_TAGS[proposal.kind]}</Badge>}
        <h3 className="min-w-0 flex-1 truncate text-sm font-medium">{heading(proposal)}</h3>
        <span className="text-xs text-muted-foreground">{stateLabel(proposal.kind, state)}</span>
      </header>
      <ProposalBody proposal={proposal} categories={props.categories} />
      {proposal.payload.reason ? (
        <p className="text-sm text-muted-foreground">理由：{proposal.payload.reason}</p>
      ) : null}
      {state === "failed" && error ? (
        <details className="text-sm">
          <summary className="cursor-pointer text-destructive">应用失败，查看错误详情</summary>
          <pre className="mt-1 max-h-40 overflow-auto rounded bg-muted p-2 text-xs whitespace-pre-wrap">
            {error}
          </pre>
          <Button size="sm" variant="outline" onClick={() => copyReport(error)}>
            复制错误详情
          </Button>
        </details>
      ) : null}
      {isOpen(state) ? (
        <div className="flex flex-wrap items-center gap-2">
          {apply}
          <Button size="sm" variant="outline" disabled={busy} onClick={props.onDismiss}>
            忽略
          </Button>
          {state === "pending" && note ? <span className="text-xs text-muted-foreground">{note}</span> : null}
          {proposal.kind === "paper-update" && proposal.payload.delete !== true ? (
            <span className="text-xs text-muted-foreground">
              应用会按目标结构重建题块，题目本身不会被删除
            </span>
          ) : null}
        </div>
      ) : null}
      {state === "applied" && link ? (
        <Link to={link.to} className="text-sm text-primary underline-offset-4 hover:underline">
          {link.text}
        </Link>
      ) : null}
    </article>
  );
}
