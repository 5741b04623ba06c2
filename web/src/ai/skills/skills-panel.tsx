// The skills centre: every skill the runtime offers, how it is started, and a button to use it.
import { useEffect, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { type Capability, describeAiFailure, hasDesktopHost, listCapabilities } from "@/lib/ai";
import { CatalogueNotice, Fact } from "./catalogue-parts";
import { skillOutput, skillsSummary } from "./catalogue-text";

export function SkillsPanel({ onUseSkill }: { onUseSkill: (capabilityId: string) => void }) {
  if (!hasDesktopHost())
    return <CatalogueNotice>浏览器模式没有本地 AI 运行时，读不到技能列表。</CatalogueNotice>;
  return <SkillsList onUseSkill={onUseSkill} />;
}

function SkillsList({ onUseSkill }: { onUseSkill: (capabilityId: string) => void }) {
  const [capabilities, setCapabilities] = useState<Capability[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    listCapabilities().then(
      (found) => current && setCapabilities(Array.isArray(found) ? found : []),
      (error: unknown) => current && setFailure(describeAiFailure(error)),
    );
    return () => {
      current = false;
    };
  }, []);

  if (failure) return <Alert tone="error">{failure}</Alert>;
  if (!capabilities) return <p className="text-sm text-muted-foreground">加载中…</p>;
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted-foreground">{skillsSummary(capabilities)}</p>
      <ul className="flex flex-col gap-3">
        {capabilities.map((c) => (
          <li
            key={c.id}
            aria-label={c.title}
            className="flex flex-col gap-2 rounded-lg border border-border p-4"
          >
            <div className="flex flex-wrap items-center gap-2">
              <h3 className="text-sm font-semibold">{c.title}</h3>
              <code className="rounded bg-muted px-1 font-mono text-xs">{c.id}</code>
              <Badge variant="outline">代码定义</Badge>
              <Badge variant={c.modelInvocable ? "green" : "secondary"}>
                {c.modelInvocable ? "模型可触发" : "仅手动"}
              </Badge>
            </div>
            <p className="text-sm text-muted-foreground">{c.description}</p>
            <dl className="grid grid-cols-[4.5rem_1fr] gap-x-2 gap-y-1 text-xs">
              <Fact label="输入">{c.textLabel}</Fact>
              <Fact label="产出">{skillOutput(c)}</Fact>
              <Fact label="调用方式">
                <code className="rounded bg-muted px-1 font-mono">/{c.title}</code>
                {c.modelInvocable ? (
                  <>
                    ，或直接对模型说「把这段整理成题目」（工具名{" "}
                    <code className="rounded bg-muted px-1 font-mono">{c.id}</code>
                    ）；它是技能而不是原子工具——模型触发后只拿到一句摘要，结果仍交给你审核。开关在「工具」面板。
                  </>
                ) : (
                  "（仅人工）"
                )}
              </Fact>
            </dl>
            <div>
              <Button size="sm" variant="outline" onClick={() => onUseSkill(c.id)}>
                在下方使用
              </Button>
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}
