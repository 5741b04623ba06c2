// Publishes a draft paper or takes a published one back to draft, from the paper view.
import { useQueryClient } from "@tanstack/react-query";
import { Send, Undo2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { runAction, withBaseRevision } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { PaperDetail } from "@/lib/records";

export function PaperStatusSwitch({
  paper,
}: {
  paper: Pick<PaperDetail, "id" | "title" | "status" | "revision">;
}) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  const published = paper.status === "published";
  const toggle = async () => {
    setBusy(true);
    const reload = () => invalidateBankKeys(queryClient, bankKeys.paper(paper.id), bankKeys.papers());
    const status = published ? "draft" : "published";
    await runAction({
      run: () =>
        qApi.updatePaper(withBaseRevision({ id: paper.id, title: paper.title, status }, paper.revision)),
      success: published ? "试卷已改为草稿" : "试卷已发布",
      fallback: "更新试卷状态失败",
      followUp: reload,
      onConflict: reload,
    });
    setBusy(false);
  };
  return (
    <Button variant="outline" disabled={busy} onClick={() => void toggle()}>
      {published ? <Undo2 aria-hidden /> : <Send aria-hidden />}
      {published ? "改为草稿" : "发布试卷"}
    </Button>
  );
}
