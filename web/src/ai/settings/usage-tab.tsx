// The "花费统计" settings tab: totals, the last 30 days, cost per model and the costliest conversations.
import { Link } from "@tanstack/react-router";
import { type ReactNode, useCallback, useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { Tooltip } from "@/components/ui/tooltip";
import { describeAiFailure, hasDesktopHost, type UsageSummary, usageSummary } from "@/lib/ai";
import { BrowserModeNotice, SettingsSection } from "./browser-mode-notice";
import { changeCostDisplay, useCostDisplay } from "./cost-display-store";
import { formatExactMoney, formatMoney, formatTokens, isValidRate } from "./cost-format";
import { dailyBars, hasUsage, searchTile, shortDateTime } from "./usage-view";

export function UsageTab() {
  if (!hasDesktopHost())
    return <BrowserModeNotice>浏览器模式下无法读取本地 AI 运行时的会话用量与花费。</BrowserModeNotice>;
  return <UsageTabContent />;
}

function UsageTabContent() {
  const [summary, setSummary] = useState<UsageSummary | null>(null);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setSummary(await usageSummary());
      setFailure(null);
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  let body: ReactNode;
  if (failure)
    body = (
      <p role="alert" className="text-sm text-destructive">
        {failure}
      </p>
    );
  else if (!summary) body = <p className="text-sm text-muted-foreground">正在读取本机会话…</p>;
  else if (!hasUsage(summary))
    body = <p className="text-sm text-muted-foreground">还没有可统计的调用。发一条对话消息后回来查看。</p>;
  else body = <UsageFigures summary={summary} />;

  return (
    <SettingsSection
      title="花费统计"
      description="累计所有本地会话的模型调用。费用由 Pi 在请求时按模型价目表计算，与对话里的累计数一致。 联网搜索单独按成功请求计费（DeepSeek ¥5/1,000 次），这里显示本地估算，实际扣费以 DeepSeek 控制台账单为准。"
      actions={
        <Button variant="outline" size="sm" disabled={loading} onClick={() => void load()}>
          {loading ? "读取中…" : "刷新"}
        </Button>
      }
    >
      <CostDisplayControl />
      {body}
      <p className="text-xs text-muted-foreground">
        统计范围是本地会话（对话与技能调用）。批量整理等一次性任务的历史用量不会持久化，因此不计入。
      </p>
    </SettingsSection>
  );
}

const UNIT_CHOICES = [
  { value: "cny", label: "人民币 ¥" },
  { value: "usd", label: "美元 $（Pi 原值）" },
];

function CostDisplayControl() {
  const display = useCostDisplay();
  const [rateText, setRateText] = useState(String(display.rate));
  useEffect(() => setRateText(String(display.rate)), [display.rate]);
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <span className="text-muted-foreground">显示单位</span>
      <Select
        aria-label="费用单位"
        size="sm"
        value={display.unit}
        onValueChange={(unit) => changeCostDisplay({ unit: unit === "usd" ? "usd" : "cny" })}
        options={UNIT_CHOICES}
      />
      {display.unit === "cny" ? (
        <>
          <span>1 USD =</span>
          <input
            type="number"
            step={0.1}
            min={0.1}
            aria-label="美元兑人民币汇率"
            className="h-8 w-24 rounded-md border border-input bg-background px-2 text-sm"
            value={rateText}
            onChange={(event) => {
              setRateText(event.target.value);
              const rate = Number(event.target.value);
              if (event.target.value.trim() !== "" && isValidRate(rate)) changeCostDisplay({ rate });
            }}
          />
          <span className="text-muted-foreground">CNY（仅用于显示）</span>
        </>
      ) : (
        <span className="text-muted-foreground">与 Pi 计费口径一致；不换算</span>
      )}
    </div>
  );
}

function Tile({ label, value, tooltip }: { label: string; value: string; tooltip?: string }) {
  const content = (
    <div className="flex flex-col gap-1 rounded-md border border-border p-3">
      <span className="text-xs text-muted-foreground">{label}</span>
      <span className="text-lg font-semibold tabular-nums">{value}</span>
    </div>
  );
  return tooltip ? <Tooltip content={tooltip}>{content}</Tooltip> : content;
}

const th = "px-2 py-1.5 text-left font-medium text-muted-foreground";
const td = "px-2 py-1.5 tabular-nums";

function UsageFigures({ summary }: { summary: UsageSummary }) {
  const display = useCostDisplay();
  const money = (dollars: number) => formatMoney(dollars, display);
  const { totals } = summary;
  const chart = dailyBars(summary.daily ?? []);
  const search = searchTile(summary.search);
  const first = chart.bars[0];
  const last = chart.bars[chart.bars.length - 1];
  return (
    <div className="flex flex-col gap-5" data-testid="usage-figures">
      <div className="flex flex-wrap items-baseline gap-3">
        <Tooltip content={`精确金额：${formatExactMoney(totals.cost)}`}>
          <span className="text-3xl font-semibold tabular-nums" data-testid="usage-total">
            {money(totals.cost)}
          </span>
        </Tooltip>
        <span className="text-sm text-muted-foreground">
          累计花费 · {totals.requests} 次请求 · {totals.conversations} 个会话
        </span>
      </div>
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
        <Tile label="输入 tokens" value={formatTokens(totals.inputTokens)} />
        <Tile label="输出 tokens" value={formatTokens(totals.outputTokens)} />
        <Tile
          label="缓存读取 tokens"
          value={formatTokens(totals.cacheReadTokens)}
          tooltip="命中缓存的输入，通常比新输入便宜"
        />
        <Tile label="工具调用" value={String(totals.toolCalls)} />
        <Tile label="联网搜索" value={search.value} tooltip={search.tooltip} />
        {totals.cacheWarmCost > 0 && (
          <Tile
            label="缓存预热花费"
            value={money(totals.cacheWarmCost)}
            tooltip="为保持缓存有效而发出的请求，不属于任何一次回答"
          />
        )}
      </div>

      <section aria-label="最近 30 天" className="flex flex-col gap-2">
        <div className="flex flex-wrap items-baseline gap-2">
          <h3 className="text-sm font-semibold">最近 30 天</h3>
          <span className="text-xs text-muted-foreground">
            这 30 天共 {money(chart.sum)}
            {chart.max > 0 && ` · 单日最高 ${money(chart.max)}`}
          </span>
        </div>
        <div className="flex h-32 items-end gap-0.5 border-b border-border">
          {chart.bars.map((bar) => (
            <Tooltip
              key={bar.date}
              content={`${bar.date} · ${money(bar.cost)} · ${bar.requests} 次请求 · ${bar.tokens} tokens`}
            >
              <div className="flex h-full flex-1 items-end">
                <div
                  className={
                    bar.height === null ? "h-px w-full bg-border" : "w-full rounded-t-sm bg-primary/70"
                  }
                  style={bar.height === null ? undefined : { height: `${bar.height}%` }}
                />
              </div>
            </Tooltip>
          ))}
        </div>
        {first && last && (
          <div className="flex justify-between text-xs text-muted-foreground">
            <span>{first.date}</span>
            <span>{last.date}</span>
          </div>
        )}
      </section>

      <section aria-label="按模型" className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">按模型</h3>
        <p className="text-xs text-muted-foreground">每个模型的花费与用量，从高到低。</p>
        {summary.models.length === 0 ? (
          <p className="text-sm text-muted-foreground">还没有按模型的记录。</p>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b border-border">
                <th className={th}>模型</th>
                <th className={th}>花费</th>
                <th className={th}>tokens</th>
                <th className={th}>请求</th>
              </tr>
            </thead>
            <tbody>
              {summary.models.map((m) => (
                <tr key={`${m.provider}/${m.model}`} className="border-b border-border/60">
                  <td className="px-2 py-1.5 font-mono text-xs">
                    {m.provider}/{m.model}
                  </td>
                  <td className={td}>{money(m.cost)}</td>
                  <td className={td}>{formatTokens(m.tokens)}</td>
                  <td className={td}>{m.requests}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>

      <section aria-label="花费最高的会话" className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">花费最高的会话</h3>
        <p className="text-xs text-muted-foreground">前 10 个会话。点击标题可打开该会话。</p>
        {summary.conversations.length === 0 ? (
          <p className="text-sm text-muted-foreground">还没有会话记录。</p>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b border-border">
                <th className={th}>会话</th>
                <th className={th}>花费</th>
                <th className={th}>tokens</th>
                <th className={th}>请求</th>
                <th className={th}>最近活动</th>
              </tr>
            </thead>
            <tbody>
              {summary.conversations.map((c) => (
                <tr key={c.id} className="border-b border-border/60">
                  <td className="px-2 py-1.5">
                    <Link
                      to="/q/chat/$conversationId"
                      params={{ conversationId: c.id }}
                      className="text-primary underline-offset-4 hover:underline"
                    >
                      {c.title}
                    </Link>
                  </td>
                  <td className={td}>{money(c.cost)}</td>
                  <td className={td}>{formatTokens(c.tokens)}</td>
                  <td className={td}>{c.requests}</td>
                  <td className={td}>{shortDateTime(c.updatedAt)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
