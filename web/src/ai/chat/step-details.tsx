// What an expanded step shows: the message, the full reasoning, a tool call's facts, or a skill run's.

import type { ReactNode } from "react";
import { LazyMarkdownView } from "@/components/rich-text/lazy";
import { CopyButton } from "./copy-button";
import type { Step } from "./turns";

function TextBlock({
  title,
  text,
  empty,
  error,
}: {
  title: string;
  text: string;
  empty: string;
  error?: boolean;
}) {
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between text-xs text-muted-foreground">
        <span>{title}</span>
        {text !== "" && <CopyButton text={text} />}
      </div>
      <pre
        className={`max-h-64 overflow-auto whitespace-pre-wrap rounded bg-muted/60 p-2 text-xs ${error ? "text-red-700 dark:text-red-400" : ""}`}
      >
        {text === "" ? empty || "—" : text}
      </pre>
    </div>
  );
}

function Fact({ name, children }: { name: string; children: ReactNode }) {
  return (
    <div className="flex gap-2 text-xs">
      <span className="text-muted-foreground">{name}</span>
      <span>{children}</span>
    </div>
  );
}

/** Arguments re-indented with two spaces, or as received when they are not JSON. */
export function prettyArgs(args: string | undefined): string {
  if (!args) return "";
  try {
    return JSON.stringify(JSON.parse(args), null, 2);
  } catch {
    return args;
  }
}

export function StepDetails({
  step,
  capabilityTitle,
}: {
  step: Step;
  capabilityTitle: (id: string) => string | undefined;
}) {
  const item = step.item;
  if (step.kind === "message" && item.kind === "chat") return <LazyMarkdownView text={item.text} />;
  if (step.kind === "thinking" && item.kind === "chat")
    return <TextBlock title="完整推理" text={item.thinking ?? ""} empty="暂无推理内容" />;
  if (item.kind === "tool") {
    const failed = item.state === "error";
    return (
      <div className="flex flex-col gap-2">
        <Fact name="工具">{item.toolName}</Fact>
        <Fact name="状态">{item.state === "running" ? "运行中" : failed ? "失败" : "成功"}</Fact>
        <TextBlock title="参数" text={prettyArgs(item.args)} empty="无参数" />
        <TextBlock
          title={failed ? "错误输出" : "结果"}
          text={item.result ?? ""}
          empty={item.state === "running" ? "等待结果…" : "无返回内容"}
          error={failed}
        />
      </div>
    );
  }
  if (item.kind === "skill") {
    const progress = Array.isArray(item.progress)
      ? (item.progress as { message: string; done?: number; total?: number; level?: string }[])
      : [];
    return (
      <div className="flex flex-col gap-2">
        <Fact name="技能">{capabilityTitle(item.capabilityId) ?? item.capabilityId}</Fact>
        <Fact name="来源">{item.invokedByModel ? "模型调用" : "手动运行"}</Fact>
        <Fact name="文档">{item.documentName}</Fact>
        {progress.length > 0 && (
          <div className="text-xs">
            <div className="text-muted-foreground">进度</div>
            <ul>
              {progress
                .map((entry, index) => ({ entry, key: `line-${index}` }))
                .map(({ entry, key }) => (
                  <li
                    key={key}
                    className={entry.level === "warn" ? "text-amber-700 dark:text-amber-400" : ""}
                  >
                    {entry.done !== undefined && entry.total !== undefined
                      ? `[${entry.done}/${entry.total}] `
                      : ""}
                    {entry.message}
                  </li>
                ))}
            </ul>
          </div>
        )}
        {typeof item.summary === "string" && <TextBlock title="摘要" text={item.summary} empty="" />}
        {typeof item.error === "string" && <TextBlock title="错误" text={item.error} empty="" error />}
        <p className="text-xs text-muted-foreground">候选题的审核与保存在下方的技能卡片中完成。</p>
      </div>
    );
  }
  return null;
}
