// The "AI" settings tab: the local runtime's state, the model configuration, the current project
// and the local data folders.
import { Link } from "@tanstack/react-router";
import { type ReactNode, useCallback, useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import {
  AiRuntimeError,
  type DataFolderKind,
  describeAiFailure,
  getHostStatus,
  type HostStatus,
  hasDesktopHost,
  openDataFolder,
  type RuntimeStatus,
  restartRuntime,
  status as runtimeStatus,
} from "@/lib/ai";
import { projectStore } from "../stores/project-store";
import { useProjects } from "../stores/use-stores";
import { BrowserModeNotice, SettingsSection } from "./browser-mode-notice";
import { configDirText, modelRowText, nodeRowText, processRowText } from "./model-config";
import { ModelConfigBlock } from "./model-config-block";

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="flex min-w-0 flex-wrap items-center gap-2 break-all">{children}</dd>
    </>
  );
}

export function AiTab() {
  if (!hasDesktopHost())
    return (
      <BrowserModeNotice>浏览器模式下无法读取本地 AI 运行时（模型、凭据与本地目录）。</BrowserModeNotice>
    );
  return <AiTabContent />;
}

function AiTabContent() {
  const [host, setHost] = useState<HostStatus | null>(null);
  const [status, setStatus] = useState<RuntimeStatus | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [detecting, setDetecting] = useState(true);

  const readRuntime = useCallback(async () => {
    try {
      setStatus(await runtimeStatus());
    } catch (error) {
      // An unconfigured runtime is what the model row reports, not a failure.
      if (error instanceof AiRuntimeError && error.isNotConfigured) setStatus(null);
      else throw error;
    }
  }, []);

  const run = useCallback(async (work: () => Promise<void>) => {
    setDetecting(true);
    setFailure(null);
    try {
      await work();
    } catch (error) {
      setFailure(describeAiFailure(error));
    } finally {
      setDetecting(false);
    }
  }, []);

  const detect = useCallback(
    () =>
      run(async () => {
        setHost(await getHostStatus());
        await readRuntime();
      }),
    [run, readRuntime],
  );

  useEffect(() => {
    void detect();
    void projectStore.refresh();
  }, [detect]);

  const restart = () =>
    void run(async () => {
      setHost(await restartRuntime());
      await readRuntime();
    });

  const open = async (kind: DataFolderKind) => {
    try {
      await openDataFolder(kind);
    } catch (error) {
      setFailure(describeAiFailure(error));
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <SettingsSection
        title="AI 运行时"
        description="对话与技能都在本机运行 Pi 模型，模型、凭据与会话保存在本地，不同步到服务器。"
        actions={
          <>
            <Button variant="outline" size="sm" disabled={detecting} onClick={() => void detect()}>
              {detecting ? "检测中…" : "重新检测"}
            </Button>
            <Button variant="outline" size="sm" disabled={detecting} onClick={restart}>
              重启运行时
            </Button>
          </>
        }
      >
        {failure ? (
          <p role="alert" className="text-sm text-destructive" data-testid="runtime-failure">
            {failure}
          </p>
        ) : (
          <dl className="grid grid-cols-[7rem_1fr] gap-y-2 text-sm" data-testid="runtime-rows">
            <Row label="可用模型">{modelRowText(status)}</Row>
            <Row label="运行时进程">{processRowText(host)}</Row>
          </dl>
        )}
      </SettingsSection>

      <SettingsSection
        title="模型配置"
        description="API key 只保存在本机 Pi 配置文件中（权限 0600），不会上传到服务器，也不会再次显示。"
      >
        <ModelConfigBlock detecting={detecting} onChanged={() => void detect()} />
        <p className="text-sm text-muted-foreground">
          也可以在本机用命令行配置（适合无界面环境）：
          <code className="ml-1 rounded bg-muted px-1 font-mono">pnpm ai:key set &lt;provider&gt;</code>
        </p>
      </SettingsSection>

      <ProjectSection />

      <SettingsSection
        title="本地数据"
        description="凭据、会话记录与运行时脚本在本机的位置。这些路径不随账号同步。"
      >
        <dl className="grid grid-cols-[7rem_1fr] gap-y-2 text-sm">
          <Row label="配置目录">
            <span className="font-mono">{configDirText(status, host)}</span>
            <Button variant="outline" size="sm" onClick={() => void open("config")} aria-label="打开配置目录">
              打开
            </Button>
          </Row>
          <Row label="会话目录">
            <span className="font-mono">{status?.sessionDir || "—"}</span>
            <Button
              variant="outline"
              size="sm"
              onClick={() => void open("session")}
              aria-label="打开会话目录"
            >
              打开
            </Button>
          </Row>
          <Row label="SDK 版本">{status?.sdkVersion || "—"}</Row>
          <Row label="Node 运行时">
            <span>{nodeRowText(host)}</span>
            {host?.node && (
              <span className="w-full font-mono text-xs text-muted-foreground">{host.node}</span>
            )}
          </Row>
          <Row label="sidecar">
            <span className="font-mono">{host?.entry || "—"}</span>
          </Row>
        </dl>
      </SettingsSection>
    </div>
  );
}

function ProjectSection() {
  const { listing, active } = useProjects();
  const project = active.id === null ? undefined : listing.projects.find((p) => p.id === active.id);
  return (
    <SettingsSection
      title="项目与文件目录"
      description="项目用来把会话分组；每个项目对应一个文件夹，一个项目下可以开多个会话。 对话里的文件工具也只能在该项目的文件夹内工作。"
    >
      <p className="flex flex-wrap items-center gap-2 text-sm">
        <span className="text-muted-foreground">当前项目：</span>
        {project ? (
          <>
            <span className="font-medium">{project.name}</span>
            <span className="font-mono text-xs text-muted-foreground">{project.dir}</span>
          </>
        ) : (
          <span>未选项目（临时目录）</span>
        )}
        <Link to="/q/projects" className="ml-auto text-primary underline-offset-4 hover:underline">
          管理项目
        </Link>
      </p>
    </SettingsSection>
  );
}
