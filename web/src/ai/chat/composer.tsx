// The chat composer: the growing message box with its slash menu, staged files, send and stop.
import { type KeyboardEvent, type ReactNode, useEffect, useId, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Tooltip } from "@/components/ui/tooltip";
import { type Capability, describeAiFailure, invokeHost, type StagedFile, stageChatFiles } from "@/lib/ai";
import { SkillComposer, skillHint } from "../skills/run/skill-composer";
import type { SkillStart } from "../skills/run/skill-runner";
import {
  moveHighlight,
  type SlashEntry,
  slashEntries,
  submitAction,
  textBeforeSlash,
} from "./composer-input";

export type ComposerProps = {
  ready: boolean;
  busy: boolean;
  capabilities: readonly Capability[];
  projectId: string | null;
  skillsOpen: boolean;
  /** A quick prompt: replaces the text and focuses the box (a new `seq` each time). */
  injected: { text: string; seq: number } | null;
  statusLine: ReactNode;
  onSend: (message: string) => void;
  onStop: () => void;
  onNewChat: () => void;
  onToggleSkills: () => void;
  onSelectSkill: (capability: Capability, input: string) => void;
  /** Skill mode: the selected skill and the text it starts with. */
  skill: { capability: Capability; input: string } | null;
  models: readonly string[];
  /** The user's skill run is in progress. */
  skillRunning: boolean;
  onLeaveSkill: () => void;
  onStartSkill: (start: SkillStart) => void;
  onStopSkill: () => void;
};

async function pickFiles(): Promise<string[]> {
  const answer = await invokeHost("dialog_open", {
    directory: false,
    multiple: true,
    canCreateDirectories: false,
    title: "选择要读取的文件",
  });
  if (Array.isArray(answer)) return answer.filter((path): path is string => typeof path === "string");
  return typeof answer === "string" && answer !== "" ? [answer] : [];
}

export function Composer(props: ComposerProps) {
  const { ready, busy, capabilities } = props;
  const [text, setText] = useState("");
  const [dismissed, setDismissed] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [staged, setStaged] = useState<StagedFile[]>([]);
  const [stageError, setStageError] = useState<string | null>(null);
  const [staging, setStaging] = useState(false);
  const box = useRef<HTMLTextAreaElement>(null);
  const menuId = useId();

  const entries = slashEntries(text, capabilities, { skillSelected: false, dismissed });

  useEffect(() => {
    if (!props.injected) return;
    setText(props.injected.text);
    setDismissed(false);
    box.current?.focus();
  }, [props.injected]);

  // The box grows with its text.
  // biome-ignore lint/correctness/useExhaustiveDependencies: measured again for every text
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = "auto";
    element.style.height = `${Math.min(element.scrollHeight, 240)}px`;
  }, [text]);

  const edit = (next: string) => {
    setText(next);
    setDismissed(false);
    setHighlight(0);
  };

  const choose = (entry: SlashEntry) => {
    if (entry.kind === "new-chat") {
      setText("");
      props.onNewChat();
    } else {
      props.onSelectSkill(entry.capability, textBeforeSlash(text));
      setText("");
    }
  };

  const submit = () => {
    if (!ready || busy) return;
    const action = submitAction(text, staged, capabilities);
    switch (action.kind) {
      case "nothing":
        return;
      case "hide-menu":
        setDismissed(true);
        return;
      case "select-skill":
        props.onSelectSkill(action.capability, "");
        setText("");
        return;
      case "send":
        props.onSend(action.message);
        setText("");
        setStaged([]);
        setStageError(null);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (entries && entries.length > 0) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        setHighlight((current) => moveHighlight(current, entries.length, event.key === "ArrowDown" ? 1 : -1));
        return;
      }
      if (event.key === "Tab" || (event.key === "Enter" && !event.shiftKey)) {
        event.preventDefault();
        const entry = entries[highlight] ?? entries[0];
        if (entry) choose(entry);
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        setDismissed(true);
        return;
      }
    }
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      submit();
    }
  };

  const readFiles = async () => {
    setStaging(true);
    try {
      const paths = await pickFiles();
      if (paths.length === 0) return;
      const params: { paths: string[]; projectId?: string } = { paths };
      if (props.projectId) params.projectId = props.projectId;
      const result = await stageChatFiles(params);
      setStaged((current) => [
        ...current,
        ...(result.files ?? []).filter((file) => !current.some((held) => held.path === file.path)),
      ]);
      setStageError(null);
    } catch (error) {
      setStageError(describeAiFailure(error));
    } finally {
      setStaging(false);
    }
  };

  const hasInput = text.trim() !== "" || staged.length > 0;
  const toolsDisabled = !ready || busy || props.skillRunning;
  const skill =
    props.skill && capabilities.some((held) => held.id === props.skill?.capability.id) ? props.skill : null;
  if (skill)
    return (
      <div className="border-t border-border bg-background px-4 py-3">
        <div className="mx-auto flex max-w-3xl flex-col gap-2">
          <SkillComposer
            capability={skill.capability}
            initialText={skill.input}
            models={props.models}
            ready={ready}
            busy={busy}
            running={props.skillRunning}
            onLeave={props.onLeaveSkill}
            onStart={props.onStartSkill}
            onStop={props.onStopSkill}
          />
          <div className="flex items-center justify-between gap-4 text-xs text-muted-foreground">
            <div className="min-w-0 truncate">{props.statusLine}</div>
            <span className="hidden shrink-0 md:inline">{skillHint(skill.capability)}</span>
          </div>
        </div>
      </div>
    );
  return (
    <div className="border-t border-border bg-background px-4 py-3">
      <div className="relative mx-auto flex max-w-3xl flex-col gap-2">
        {entries && entries.length > 0 && (
          <div
            id={menuId}
            role="listbox"
            aria-label="技能与命令"
            className="absolute bottom-full mb-2 max-h-72 w-full overflow-y-auto rounded-md border border-border bg-background p-1 shadow-lg"
          >
            {entries.map((entry, index) => (
              <div
                key={`${entry.kind}-${entry.kind === "skill" ? entry.capability.id : entry.name}`}
                role="option"
                tabIndex={-1}
                aria-selected={index === highlight}
                onMouseEnter={() => setHighlight(index)}
                onMouseDown={(event) => {
                  event.preventDefault();
                  choose(entry);
                }}
                onKeyDown={() => undefined}
                className={cn(
                  "flex cursor-pointer items-baseline gap-2 rounded px-2 py-1.5 text-sm",
                  index === highlight && "bg-muted",
                )}
              >
                <span className="text-xs text-muted-foreground">{entry.section}</span>
                <span className="font-medium">/{entry.name}</span>
                <span className="truncate text-xs text-muted-foreground">{entry.description}</span>
              </div>
            ))}
          </div>
        )}
        {staged.length > 0 && (
          <ul className="flex flex-wrap gap-1">
            {staged.map((file) => (
              <li
                key={file.path}
                className="flex items-center gap-1 rounded bg-muted px-2 py-0.5 text-xs"
                title={file.path}
              >
                {file.name}
                <button
                  type="button"
                  aria-label={`移除 ${file.name}`}
                  className="text-muted-foreground hover:text-foreground"
                  onClick={() => setStaged((current) => current.filter((held) => held.path !== file.path))}
                >
                  ×
                </button>
              </li>
            ))}
          </ul>
        )}
        {stageError && <p className="text-xs text-red-700 dark:text-red-400">{stageError}</p>}
        <div className="flex items-end gap-2 rounded-lg border border-border bg-background p-2">
          <textarea
            ref={box}
            rows={1}
            aria-label="消息"
            aria-controls={entries ? menuId : undefined}
            value={text}
            disabled={!ready}
            placeholder={ready ? "给 AI 发消息，可输入 / 选技能或读取文件" : "配置模型后才能发送"}
            onChange={(event) => edit(event.target.value)}
            onKeyDown={onKeyDown}
            className="max-h-60 min-h-9 flex-1 resize-none bg-transparent px-1 py-1.5 text-sm outline-none"
          />
          <Tooltip content={props.skillsOpen ? "收起技能面板" : "打开技能面板"}>
            <Button
              type="button"
              variant="ghost"
              size="sm"
              disabled={toolsDisabled}
              onClick={props.onToggleSkills}
            >
              技能
            </Button>
          </Tooltip>
          <Tooltip content="选择文件让 AI 读取">
            <Button
              type="button"
              variant="ghost"
              size="sm"
              disabled={toolsDisabled || staging}
              onClick={() => void readFiles()}
            >
              {staging ? "读取中…" : "读取文件"}
            </Button>
          </Tooltip>
          {busy && text.trim() === "" ? (
            <Tooltip content="停止生成">
              <Button type="button" size="sm" variant="outline" aria-label="停止生成" onClick={props.onStop}>
                停止
              </Button>
            </Tooltip>
          ) : (
            <>
              {busy && (
                <Button type="button" size="sm" variant="outline" onClick={props.onStop}>
                  停止
                </Button>
              )}
              <Tooltip content={busy ? "生成中，可继续输入" : "发送（Enter）"}>
                <Button
                  type="button"
                  size="sm"
                  aria-label="发送"
                  disabled={!ready || busy || !hasInput}
                  onClick={submit}
                >
                  发送
                </Button>
              </Tooltip>
            </>
          )}
        </div>
        <div className="flex items-center justify-between gap-4 text-xs text-muted-foreground">
          <div className="min-w-0 truncate">{props.statusLine}</div>
          <span className="hidden shrink-0 md:inline">
            Enter 发送 · Shift+Enter 换行 · 模型没有题库写入权限
          </span>
        </div>
      </div>
    </div>
  );
}
