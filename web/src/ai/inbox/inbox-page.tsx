// The proposals inbox at "/q/proposals": the stored proposals of every conversation, filtered and
// grouped, with apply, undo and dismiss, and an AI review whose advice is stored and shown only.
import { Link } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { BrowserModeNotice } from "@/ai/chat/browser-mode-notice";
import { checkPayload } from "@/ai/proposals/payload-checks";
import { useCategoryNames } from "@/ai/proposals/proposal-card";
import { ProposalCardView } from "@/ai/proposals/proposal-card-view";
import { isOpen, KIND_LABELS } from "@/ai/proposals/proposal-kinds";
import { browserStorage, readStore, type StoredProposal, storeProposal } from "@/ai/proposals/proposal-store";
import { proposedCategories, withProposedNames } from "@/ai/proposals/proposed-category";
import { isUndoAction } from "@/ai/proposals/undo-action";
import { useProposalRunner } from "@/ai/proposals/use-proposal-runner";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { describeAiFailure, hasDesktopHost, reviewProposals } from "@/lib/ai";
import { useConversations } from "../stores/use-stores";
import { BatchCard } from "./batch-card";
import { applyStored, dismissStored, undoStored } from "./inbox-actions";
import {
  allGroups,
  DEFAULT_FILTERS,
  type InboxFilters,
  inboxEntries,
  KIND_CHOICES,
  type KindFilter,
  openCount,
  reviewedRecords,
  reviewItems,
  type StateFilter,
  VERDICT_TAGS,
  verdictCounts,
  visibleGroups,
} from "./inbox-view";

export const INBOX_BROWSER_LEAD = "浏览器模式没有本地 AI 运行时，不会产生或审阅提议。请用 ";

function InboxItem({
  conversationId,
  record,
  names,
  onStored,
  flat = false,
}: {
  conversationId: string;
  record: StoredProposal;
  names: ReadonlyMap<string, string>;
  onStored: () => void;
  flat?: boolean;
}) {
  const runner = useProposalRunner();
  const [busy, setBusy] = useState(false);
  const check = checkPayload(record.kind, record.payload);
  const review = record.aiReview;
  const line = (
    <p className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
      <span>{KIND_LABELS[record.kind]}</span>
      {typeof record.payload.batchId === "string" ? <span>批次</span> : null}
      {review ? (
        <Tooltip content={review.reasons.join("；")}>
          <button type="button" className="rounded bg-muted px-1 text-foreground">
            {VERDICT_TAGS[review.verdict]}
          </button>
        </Tooltip>
      ) : null}
      <time dateTime={new Date(record.at).toISOString()}>{new Date(record.at).toLocaleString("zh-CN")}</time>
    </p>
  );
  if (!check.ok) {
    return (
      <li className="space-y-1">
        {line}
        <p className="text-sm text-destructive">{check.message}</p>
      </li>
    );
  }
  const proposal = check.proposal;
  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    await action();
    setBusy(false);
    onStored();
  };
  const apply = () => run(() => applyStored(runner, conversationId, record));
  const undo = () => run(() => undoStored(runner, conversationId, record));
  return (
    <li className="space-y-1" id={`proposal-${record.id}`}>
      {line}
      {review ? <p className="text-xs">AI：{review.reasons.slice(0, 3).join("；")}</p> : null}
      <ProposalCardView
        proposal={proposal}
        state={record.state}
        error={record.error}
        busy={busy}
        categories={names}
        onApply={apply}
        flat={flat}
        onDismiss={() => {
          dismissStored(conversationId, record);
          onStored();
        }}
      />
      {isUndoAction(record.undo) && (record.state === "applied" || record.state === "failed") ? (
        <Button variant="link" size="sm" disabled={busy} onClick={undo}>
          撤销这次写入
        </Button>
      ) : null}
    </li>
  );
}

const STATE_BUTTONS: { value: StateFilter; label: (open: number) => string }[] = [
  { value: "open", label: (open) => `待处理 ${open}` },
  { value: "done", label: () => "已处理" },
  { value: "all", label: () => "全部" },
];

export function InboxPage() {
  const host = hasDesktopHost();
  const { conversations } = useConversations();
  const [store, setStore] = useState(() => readStore(browserStorage()));
  const names = withProposedNames(
    useCategoryNames(),
    proposedCategories(Object.values(store.byConversation).flat()),
  );
  const [filters, setFilters] = useState<InboxFilters>(DEFAULT_FILTERS);
  const [reviewing, setReviewing] = useState(false);
  const [model, setModel] = useState<string | null>(null);
  const [batchRunning, setBatchRunning] = useState(false);
  const runner = useProposalRunner();
  const reload = () => setStore(readStore(browserStorage()));
  const applyAll = async (conversationId: string, records: StoredProposal[]) => {
    setBatchRunning(true);
    for (const record of records) await applyStored(runner, conversationId, record);
    setBatchRunning(false);
    reload();
  };

  const titles = useMemo(
    () => new Map(conversations.map((conversation) => [conversation.id, conversation.title ?? ""])),
    [conversations],
  );
  const groups = useMemo(() => allGroups(store, titles), [store, titles]);
  const shown = visibleGroups(groups, filters);
  const open = openCount(groups);
  const verdicts = verdictCounts(groups);

  const review = async () => {
    const items = reviewItems(readStore(browserStorage()));
    if (items.length === 0) return;
    setReviewing(true);
    try {
      const result = await reviewProposals(items);
      const fresh = readStore(browserStorage());
      const records = reviewedRecords(fresh, result);
      for (const { conversationId, record } of records)
        storeProposal(browserStorage(), conversationId, record);
      setModel(result.model);
      reload();
      toast.success(`AI 已审阅 ${records.length} 条提议，仅作建议`);
    } catch (error) {
      toast.error(`AI 审阅失败：${describeAiFailure(error)}`);
    } finally {
      setReviewing(false);
    }
  };

  return (
    <div className="mx-auto max-w-4xl space-y-4 p-6">
      <header className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <h1 className="text-xl font-semibold">提议收件箱</h1>
          <p className="text-sm text-muted-foreground">
            所有会话产生的待确认提议都在这里；来源会话会随提议一起保存。
          </p>
        </div>
        <Tooltip content="让当前模型给待处理提议提建议；不会自动应用">
          <span>
            <Button variant="outline" disabled={!host || reviewing || open === 0} onClick={review}>
              {reviewing ? "审阅中…" : "AI 审阅"}
            </Button>
          </span>
        </Tooltip>
        <Button variant="outline" onClick={reload}>
          刷新
        </Button>
      </header>
      {host ? null : <BrowserModeNotice lead={INBOX_BROWSER_LEAD} />}
      <div className="flex flex-wrap items-center gap-2">
        <fieldset className="flex gap-1">
          <legend className="sr-only">提议状态</legend>
          {STATE_BUTTONS.map((button) => (
            <Button
              key={button.value}
              size="sm"
              variant={filters.state === button.value ? "default" : "outline"}
              aria-pressed={filters.state === button.value}
              onClick={() => setFilters({ ...filters, state: button.value })}
            >
              {button.label(open)}
            </Button>
          ))}
        </fieldset>
        <select
          aria-label="提议类型"
          className="h-8 rounded-md border border-border bg-background px-2 text-sm"
          value={filters.kind}
          onChange={(event) => setFilters({ ...filters, kind: event.target.value as KindFilter })}
        >
          {KIND_CHOICES.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.label}
            </option>
          ))}
        </select>
        <select
          aria-label="来源会话"
          className="h-8 rounded-md border border-border bg-background px-2 text-sm"
          value={filters.conversation}
          onChange={(event) => setFilters({ ...filters, conversation: event.target.value })}
        >
          <option value="">全部来源会话</option>
          {groups.map((group) => (
            <option key={group.conversationId} value={group.conversationId}>
              {group.title}
            </option>
          ))}
        </select>
      </div>
      {verdicts ? (
        <p className="rounded-md border border-border p-2 text-sm">
          AI 建议（仅参考，不会自动应用） 同意 {verdicts.approve} 忽略 {verdicts.ignore} 需人工{" "}
          {verdicts.uncertain}
          {model ? ` · ${model}` : ""}
        </p>
      ) : null}
      {shown.length === 0 ? <p className="text-sm text-muted-foreground">没有符合条件的提议。</p> : null}
      {shown.map((group) => (
        <section key={group.conversationId} className="space-y-2" aria-label={group.title}>
          <h2 className="flex flex-wrap items-baseline gap-2 text-base font-medium">
            <Link
              to="/q/chat/$conversationId"
              params={{ conversationId: group.conversationId }}
              search={{ proposal: group.items[0]?.id }}
              className="text-primary underline-offset-4 hover:underline"
            >
              {group.title}
            </Link>
            <span className="text-sm text-muted-foreground">{group.items.length} 条 · 来源会话</span>
            <span className="text-xs text-muted-foreground">{group.conversationId}</span>
          </h2>
          <ul className="space-y-3">
            {inboxEntries(group.items).map((entry) => {
              const item = (record: StoredProposal, flat: boolean) => (
                <InboxItem
                  key={record.id}
                  conversationId={group.conversationId}
                  record={record}
                  names={names}
                  onStored={reload}
                  flat={flat}
                />
              );
              if (entry.kind === "single") return item(entry.record, false);
              const open = entry.records.filter((record) => isOpen(record.state));
              return (
                <BatchCard
                  key={`batch-${entry.batchId}`}
                  records={entry.records}
                  running={batchRunning}
                  onApplyAll={() => applyAll(group.conversationId, open)}
                  onDismissAll={() => {
                    for (const record of open) dismissStored(group.conversationId, record);
                    reload();
                  }}
                >
                  {entry.records.map((record) => item(record, true))}
                </BatchCard>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}
