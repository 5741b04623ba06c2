// The tools centre: every tool the model may call, what it does, and the switch for automatic calls.
import { useCallback, useEffect, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { describeAiFailure, hasDesktopHost, listTools, setToolEnabled, type ToolInfo } from "@/lib/ai";
import { CatalogueNotice, Fact } from "./catalogue-parts";
import { toggledText, toolCounts, toolFacts, toolKindBadge } from "./catalogue-text";

export function ToolsPanel() {
  if (!hasDesktopHost())
    return <CatalogueNotice>浏览器模式没有本地 AI 运行时，读不到工具列表。</CatalogueNotice>;
  return <ToolsList />;
}

function KindsExplained() {
  return (
    <div className="flex flex-col gap-1.5 rounded-md bg-muted/50 p-3 text-xs">
      <p className="font-medium">本页有四种东西，性质不同：</p>
      <p>
        <Badge variant="outline">原子工具</Badge> 一次请求完成一件事，返回结果<b>回灌模型</b>，
        模型据此继续推理。其中有的是
        <b>读取</b>（搜索题目、列出分类），有的是<b>提议</b>
        （新增题目、改分类、组卷）——提议只是生成一张待确认卡片， 模型自己仍然改不动题库，你点「应用」才写入。
      </p>
      <p>
        <Badge variant="outline">联网工具</Badge> 调用 DeepSeek Search API 搜索实时网页，
        结果（标题、URL、日期、摘要）回灌模型；只读，需要配置 DeepSeek API key（按成功请求计费）。
      </p>
      <p>
        <Badge variant="outline">文件工具</Badge> 在工作目录内<b>直接</b>读取、新建、修改、删除文件，
        没有确认卡片；工作目录由<b>「项目」</b>管理（每个项目一个目录，未选项目时使用临时目录）。
      </p>
      <p>
        <Badge variant="outline">技能触发</Badge> 它本质是一个<b>技能</b>（多步、分钟级、 产出交给<b>你</b>
        审核），这里只控制"模型能否替你发起它"。模型只收到一句摘要， 题目不会回灌给它。
      </p>
    </div>
  );
}

function ToolsList() {
  const [tools, setTools] = useState<ToolInfo[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [switching, setSwitching] = useState<string | null>(null);

  const load = useCallback(async () => {
    const found = await listTools();
    setTools(Array.isArray(found) ? found : []);
  }, []);

  useEffect(() => {
    load().catch((error: unknown) => setFailure(describeAiFailure(error)));
  }, [load]);

  const toggle = async (tool: ToolInfo, enabled: boolean) => {
    setFailure(null);
    setInfo(null);
    setSwitching(tool.name);
    try {
      await setToolEnabled(tool.name, enabled);
      await load();
      setInfo(toggledText(tool, enabled));
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setSwitching(null);
    }
  };

  const counts = tools ? toolCounts(tools) : null;
  return (
    <div className="flex flex-col gap-3">
      {failure && <Alert tone="error">{failure}</Alert>}
      {info && <Alert tone="info">{info}</Alert>}
      {!tools || !counts ? (
        !failure && <p className="text-sm text-muted-foreground">加载中…</p>
      ) : (
        <>
          <p className="text-sm text-muted-foreground">
            共 {counts.total} 个模型可调用的工具（{counts.knowledge} 个原子工具 + {counts.web} 个联网工具 +{" "}
            {counts.file} 个文件工具 + {counts.capability} 个技能触发），已启用 {counts.enabled}{" "}
            个。关闭只影响
            <b>模型自动调用</b>，手动发起技能不受影响；开关对新开的对话生效。
            工具目前由代码定义，暂不支持用户创建。
          </p>
          <KindsExplained />
          <ul className="flex flex-col gap-3">
            {tools.map((tool) => (
              <li
                key={tool.name}
                aria-label={tool.title}
                className="flex gap-3 rounded-lg border border-border p-4"
              >
                <div className="flex min-w-0 flex-1 flex-col gap-2">
                  <div className="flex flex-wrap items-center gap-2">
                    <h3 className="text-sm font-semibold">{tool.title}</h3>
                    <code className="rounded bg-muted px-1 font-mono text-xs">{tool.name}</code>
                    <Badge variant="outline">{toolKindBadge(tool)}</Badge>
                    <Badge variant={tool.enabled ? "green" : "secondary"}>
                      {tool.enabled ? "已启用" : "已关闭"}
                    </Badge>
                  </div>
                  <p className="text-sm text-muted-foreground">{tool.description}</p>
                  <dl className="grid grid-cols-[4.5rem_1fr] gap-x-2 gap-y-1 text-xs">
                    <Fact label="参数">
                      {tool.parameters.length === 0
                        ? "—"
                        : tool.parameters.map((p, index) => (
                            <span key={p.name}>
                              {index > 0 && "、"}
                              <code className="rounded bg-muted px-1 font-mono">{p.name}</code>
                              {!p.required && "（可选）"}
                            </span>
                          ))}
                    </Fact>
                    {toolFacts(tool).map((fact) => (
                      <Fact key={fact.label} label={fact.label}>
                        {fact.text}
                      </Fact>
                    ))}
                  </dl>
                </div>
                <label className="flex shrink-0 items-start gap-1.5 text-xs">
                  <input
                    type="checkbox"
                    aria-label={`启用 ${tool.title}`}
                    checked={tool.enabled}
                    disabled={switching === tool.name}
                    onChange={(event) => void toggle(tool, event.target.checked)}
                  />
                  允许自动调用
                </label>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
