// The proposals inbox at "/q/proposals": the stored proposals of every conversation, filtered and
// grouped, with apply, undo and dismiss, and an AI review whose advice is stored and shown only.
import { Link } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { Tooltip } from "@/components/ui/tooltip";
import { describeAiFailure, hasDesktopHost, reviewProposals } from "@/lib/ai";
import { BrowserModeNotice } from "../chat/browser-mode-notice";
import { useCategoryNames } from "../proposals/proposal-card";
import { isOpen } from "../proposals/proposal-kinds";
import { browserStorage, readStore, type StoredProposal, storeProposal } from "../proposals/proposal-store";
import { proposedCategories, withProposedNames } from "../proposals/proposed-category";
import { useProposalRunner } from "../proposals/use-proposal-runner";
import { useConversations } from "../stores/use-stores";
import { BatchCard } from "./batch-card";
import { applyStored, dismissStored, whileBusy } from "./inbox-actions";
import { InboxItem } from "./inbox-item";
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
  verdictCounts,
  visibleGroups,
} from "./inbox-view";

export const INBOX_BROWSER_LEAD = "浏览器模式没有本地 AI 运行时，不会产生或审阅提议。请用 ";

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
  const applyAll = (conversationId: string, records: StoredProposal[]) =>
    whileBusy(
      setBatchRunning,
      async () => {
        for (const record of records) await applyStored(runner, conversationId, record);
      },
      reload,
    );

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
        <Select
          aria-label="提议类型"
          size="sm"
          value={filters.kind}
          onValueChange={(kind) => setFilters({ ...filters, kind: kind as KindFilter })}
          options={KIND_CHOICES}
        />
        <Select
          aria-label="来源会话"
          size="sm"
          value={filters.conversation}
          onValueChange={(conversation) => setFilters({ ...filters, conversation })}
          options={[
            { value: "", label: "全部来源会话" },
            ...groups.map((group) => ({ value: group.conversationId, label: group.title })),
          ]}
        />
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
                  runner={runner}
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
