// Tag management: tags live inside questions, so a rename or removal rewrites every question using it.
import { useQueryClient } from "@tanstack/react-query";
import { Search, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { ConfirmPopover } from "@/components/ui/confirm-popover";
import { Input } from "@/components/ui/input";
import { runAction } from "@/lib/qapi/action";
import { useQuestionTags } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { TagUsage } from "@/lib/records";
import { tagKindLabel } from "@/lib/records/enums";
import { renameDecision, renameQuestion, tagGroups, tagKey } from "./tag-rows";

const NO_TAGS: TagUsage[] = [];

export function TagSection() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const tags = useQuestionTags();
  const all = tags.data ?? NO_TAGS;
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const refresh = () => invalidateBankKeys(queryClient, bankKeys.questionTags(), bankKeys.questionLists());

  const rename = async (tag: TagUsage, input: string) => {
    const decision = renameDecision(tag, input, all);
    if (decision.action === "close") {
      setEditing(null);
      return;
    }
    setBusy(true);
    await runAction({
      run: () => qApi.renameQuestionTag({ kind: tag.kind, value: tag.value, to: decision.to }),
      success: (result) => `已更新 ${result.updated} 道题的标签`,
      followUp: async () => {
        setEditing(null);
        await refresh();
      },
    });
    setBusy(false);
  };

  const remove = (tag: TagUsage) =>
    runAction({
      run: () => qApi.deleteQuestionTag({ kind: tag.kind, value: tag.value }),
      success: (result) => `已从 ${result.updated} 道题移除标签`,
      followUp: refresh,
    });

  let body: React.ReactNode;
  const groups = tagGroups(all, search);
  if (tags.isPending) body = <p className="text-sm text-muted-foreground">加载中…</p>;
  else if (all.length === 0)
    body = <p className="text-sm text-muted-foreground">还没有标签，先在题目表单里添加。</p>;
  else if (groups.length === 0) body = <p className="text-sm text-muted-foreground">没有匹配的标签。</p>;
  else
    body = groups.map((group) => (
      <section key={group.kind} aria-label={tagKindLabel(group.kind)} className="flex flex-col gap-2">
        <h3 className="text-sm font-medium">
          {tagKindLabel(group.kind)} · {group.rows.length}
        </h3>
        <ul className="flex flex-col divide-y divide-border rounded-md border border-border">
          {group.rows.map((tag) => (
            <TagRow
              key={tagKey(tag)}
              tag={tag}
              all={all}
              editing={editing === tagKey(tag)}
              busy={busy}
              onEdit={() => setEditing(tagKey(tag))}
              onCancel={() => setEditing(null)}
              onRename={(input) => rename(tag, input)}
              onRemove={() => remove(tag)}
            />
          ))}
        </ul>
      </section>
    ));

  return (
    <section aria-labelledby="tag-management" className="flex flex-col gap-3">
      <div className="flex flex-col gap-1">
        <h2 id="tag-management" className="text-lg font-semibold">
          标签管理
        </h2>
        <p className="text-sm text-muted-foreground">
          标签存在每道题里。重命名会批量改写；如果目标标签已存在，会自动合并。
        </p>
      </div>
      <div className="relative max-w-sm">
        <Search aria-hidden className="absolute top-2.5 left-2.5 size-4 text-muted-foreground" />
        <Input
          type="search"
          aria-label="搜索标签"
          placeholder="搜索标签…"
          className="pl-8"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      {body}
    </section>
  );
}

type TagRowProps = {
  tag: TagUsage;
  all: readonly TagUsage[];
  editing: boolean;
  busy: boolean;
  onEdit: () => void;
  onCancel: () => void;
  onRename: (input: string) => Promise<void>;
  onRemove: () => Promise<unknown>;
};

function TagRow({ tag, all, editing, busy, onEdit, onCancel, onRename, onRemove }: TagRowProps) {
  const [input, setInput] = useState(tag.value);
  // The question asked before the questions are rewritten; null while the value is being typed.
  const [asking, setAsking] = useState<string | null>(null);
  const decision = editing ? renameDecision(tag, input, all) : null;
  const save = () => {
    if (busy || decision === null) return;
    const question = renameQuestion(tag, decision);
    if (question === null) void onRename(input);
    else setAsking(question);
  };
  // Closing the input hands focus back to the button that opened it.
  const renameButton = useRef<HTMLButtonElement>(null);
  const wasEditing = useRef(editing);
  useEffect(() => {
    if (wasEditing.current && !editing) renameButton.current?.focus();
    wasEditing.current = editing;
  }, [editing]);

  if (editing)
    return (
      <li className="flex flex-col gap-1 px-3 py-2">
        <div className="flex items-center gap-2">
          <Input
            autoFocus
            aria-label={`重命名标签 ${tag.value}`}
            className="max-w-xs"
            value={input}
            readOnly={asking !== null}
            onChange={(event) => setInput(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                save();
              } else if (event.key === "Escape") {
                event.preventDefault();
                if (asking !== null) setAsking(null);
                else onCancel();
              }
            }}
          />
          <Button size="sm" disabled={busy || asking !== null} onClick={save}>
            保存
          </Button>
          <Button size="sm" variant="outline" onClick={onCancel}>
            取消
          </Button>
        </div>
        {asking !== null && (
          <div role="alert" className="flex flex-wrap items-center gap-2 text-sm">
            <span>{asking}</span>
            <Button
              size="sm"
              disabled={busy}
              onClick={() => void onRename(input).finally(() => setAsking(null))}
            >
              {decision?.action === "merge" ? "确定合并" : "确定改写"}
            </Button>
            <Button size="sm" variant="outline" onClick={() => setAsking(null)}>
              返回
            </Button>
          </div>
        )}
        {asking === null && decision?.action === "merge" && (
          <p className="text-sm text-amber-700 dark:text-amber-300" role="status">
            「{decision.to}」已存在（{decision.into.count} 题），保存后将合并到该标签。
          </p>
        )}
      </li>
    );

  return (
    <li className="flex items-center gap-2 px-3 py-2">
      <span className="min-w-0 flex-1 truncate text-sm">{tag.value}</span>
      <Badge variant="secondary">{tag.count} 题</Badge>
      <Button
        ref={renameButton}
        size="sm"
        variant="ghost"
        aria-label={`重命名/合并 ${tag.value}`}
        onClick={() => {
          setInput(tag.value);
          onEdit();
        }}
      >
        重命名/合并
      </Button>
      <ConfirmPopover
        title="删除标签确认"
        description={`将从使用「${tag.value}」的 ${tag.count} 道题中移除该标签，题目本身不受影响。`}
        onConfirm={onRemove}
        align="end"
      >
        <Button size="icon-sm" variant="ghost" aria-label={`删除标签 ${tag.value}`}>
          <Trash2 aria-hidden className="text-destructive" />
        </Button>
      </ConfirmPopover>
    </li>
  );
}
