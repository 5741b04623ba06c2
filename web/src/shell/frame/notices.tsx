// The notices above every signed-in page: the update notice, the session's error, and a token
// store that keeps the sign-in for this run only.
import { Download, X } from "lucide-react";
import { useEffect, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { useSessionService, useSessionState } from "@/lib/session";
import { BUILD_INFO, versionLabel } from "../build-info";
import { openDownload, runUpdateCheck } from "../settings/update-actions";
import { readDismissedVersion, storeDismissedVersion, type UpdateFound } from "../settings/update-check";

function UpdateNotice() {
  const session = useSessionService();
  const [found, setFound] = useState<UpdateFound | null>(null);
  const [dismissed, setDismissed] = useState(readDismissedVersion);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the check runs once, when the frame is first shown
  useEffect(() => {
    let live = true;
    runUpdateCheck(session.baseUrl())
      .then((result) => live && setFound(result))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  if (!found || found.manifest.version === dismissed) return null;
  const version = found.manifest.version;
  return (
    <Alert tone="info">
      <span className="flex-1">
        发现桌面端新版本 v{version}，当前 {versionLabel(BUILD_INFO)}。
        下载后手动安装，题库和会话数据不会丢失。
      </span>
      <Button size="sm" variant="outline" onClick={() => openDownload(found.downloadUrl)}>
        <Download />
        下载 v{version}
      </Button>
      <Button
        size="icon-sm"
        variant="ghost"
        aria-label="忽略此版本"
        onClick={() => {
          storeDismissedVersion(version);
          setDismissed(version);
        }}
      >
        <X />
      </Button>
    </Alert>
  );
}

function SessionErrorNotice() {
  const { error, errorKind } = useSessionState();
  if (!error) return null;
  return errorKind === "network" ? (
    <Alert tone="warning">
      <span className="flex-1">{error}</span>
      <span className="shrink-0">请检查「设置 → 连接」中的服务器地址</span>
    </Alert>
  ) : (
    <Alert tone="error">{error}</Alert>
  );
}

export function FrameNotices({ tokenKeptForThisRunOnly }: { tokenKeptForThisRunOnly: boolean }) {
  return (
    <div className="flex flex-col gap-2 empty:hidden">
      <UpdateNotice />
      <SessionErrorNotice />
      {tokenKeptForThisRunOnly && (
        <Alert tone="warning">系统凭据存储不可用：登录状态只保留到本次关闭客户端。</Alert>
      )}
    </div>
  );
}
