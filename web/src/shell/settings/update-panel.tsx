import { Download, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useSessionService } from "@/lib/session";
import { versionLabel } from "../build-info";
import { openDownload, runUpdateCheck } from "./update-actions";
import type { UpdateFound } from "./update-check";

type PanelState =
  { kind: "idle" } | { kind: "running" } | { kind: "done"; found: UpdateFound | null } | { kind: "failed" };

function statusText(state: PanelState): string {
  switch (state.kind) {
    case "idle":
    case "running":
      return "手动检查是否有新的桌面客户端";
    case "failed":
      return "检查失败，请稍后重试";
    case "done":
      return state.found
        ? `发现新版本 v${state.found.manifest.version}`
        : `当前 ${versionLabel()}，未发现更新（或无法连接更新服务）`;
  }
}

export function UpdatePanel() {
  const session = useSessionService();
  const [state, setState] = useState<PanelState>({ kind: "idle" });
  const running = state.kind === "running";

  const check = async () => {
    setState({ kind: "running" });
    try {
      setState({ kind: "done", found: await runUpdateCheck(session.baseUrl()) });
    } catch {
      setState({ kind: "failed" });
    }
  };

  const found = state.kind === "done" ? state.found : null;
  return (
    <div className="flex flex-wrap items-center gap-3">
      <Button variant="outline" size="sm" disabled={running} onClick={() => void check()}>
        <RefreshCw className={cn(running && "animate-spin")} />
        {running ? "检查中…" : "检查更新"}
      </Button>
      <span className="text-sm text-muted-foreground" role="status">
        {statusText(state)}
      </span>
      {found && (
        <Button size="sm" onClick={() => openDownload(found.downloadUrl)}>
          <Download />
          下载 v{found.manifest.version}
        </Button>
      )}
    </div>
  );
}
