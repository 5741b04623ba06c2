// The display model of a transcript: turns (a user message, its process and its response) and the
// numbered steps of a turn's process timeline. Pure; recomputed only when the transcript changes.
import {
  type ChatItem,
  isAssistant,
  isProposal,
  isUser,
  type ProposalItem,
  type SkillRunItem,
  type ToolItem,
  type TranscriptItem,
} from "../transcript/transcript";

export type StepStatus = "running" | "done" | "error" | "cancelled";

export type Step = {
  id: string;
  kind: "thinking" | "message" | "tool" | "skill" | "proposal";
  status: StepStatus;
  startedAt?: number;
  durationMs?: number;
  item: TranscriptItem;
};

export type Turn = {
  kind: "turn";
  id: string;
  user?: ChatItem;
  process: TranscriptItem[];
  response?: ChatItem;
  steps: Step[];
  status: StepStatus;
};

function isLive(item: TranscriptItem): boolean {
  if (item.kind === "chat") return item.state === "streaming";
  if (item.kind === "tool" || item.kind === "skill") return item.state === "running";
  return false;
}

function isClosed(group: TranscriptItem[]): boolean {
  const last = group[group.length - 1];
  return isAssistant(last) && last.final === true && !group.some(isLive);
}

export function groupItems(items: readonly TranscriptItem[]): TranscriptItem[][] {
  const groups: TranscriptItem[][] = [];
  let current: TranscriptItem[] | null = null;
  for (const item of items) {
    if (isUser(item)) {
      current = [item];
      groups.push(current);
      continue;
    }
    if (current && isClosed(current)) {
      if (isProposal(item)) {
        current.splice(current.length - 1, 0, item);
        continue;
      }
      current = null;
    }
    if (current) current.push(item);
    else {
      current = [item];
      groups.push(current);
    }
  }
  return groups;
}

function chatStatus(state: ChatItem["state"]): StepStatus {
  return state === "streaming" ? "running" : state;
}

function withTimes<T extends Step>(step: T, startedAt?: number, durationMs?: number): T {
  if (startedAt !== undefined) step.startedAt = startedAt;
  if (durationMs !== undefined) step.durationMs = durationMs;
  return step;
}

export function stepsOf(process: readonly TranscriptItem[], response?: ChatItem): Step[] {
  const steps: Step[] = [];
  for (const item of [...process, ...(response ? [response] : [])]) {
    if (item.kind === "chat") {
      if (item.role !== "assistant") continue;
      if (item.thinking) {
        const running = item.state === "streaming" && item.text === "";
        steps.push(
          withTimes(
            { id: `${item.id}-thinking`, kind: "thinking", status: running ? "running" : "done", item },
            item.startedAt,
          ),
        );
      }
      if (item !== response && item.text.trim() !== "")
        steps.push(
          withTimes(
            { id: `${item.id}-message`, kind: "message", status: chatStatus(item.state), item },
            item.startedAt,
            item.durationMs,
          ),
        );
    } else if (item.kind === "tool") {
      steps.push(
        withTimes({ id: item.id, kind: "tool", status: item.state, item }, item.startedAt, item.durationMs),
      );
    } else if (item.kind === "skill") {
      steps.push(withTimes({ id: item.id, kind: "skill", status: item.state, item }, item.startedAt));
    } else if (isProposal(item)) {
      steps.push({ id: item.id, kind: "proposal", status: "done", startedAt: item.at, item });
    }
  }
  return steps;
}

export function buildTurns(items: readonly TranscriptItem[]): Turn[] {
  return groupItems(items).map((group) => {
    const first = group[0] as TranscriptItem;
    const user = isUser(first) ? first : undefined;
    const rest = user ? group.slice(1) : group;
    const last = rest[rest.length - 1];
    const response = isAssistant(last) ? last : undefined;
    const process = response ? rest.slice(0, -1) : rest;
    const steps = stepsOf(process, response);
    const turn: Turn = {
      kind: "turn",
      id: user ? user.id : `group-${first.id}`,
      process,
      steps,
      status: turnStatus(steps, response),
    };
    if (user) turn.user = user;
    if (response) turn.response = response;
    return turn;
  });
}

function turnStatus(steps: readonly Step[], response?: ChatItem): StepStatus {
  if (response?.state === "streaming" || steps.some((s) => s.status === "running")) return "running";
  if (response?.state === "error" || steps.some((s) => s.status === "error")) return "error";
  if (response?.state === "cancelled") return "cancelled";
  return "done";
}

/** The turn's elapsed time, or undefined when nothing in it has a start. */
export function turnElapsed(turn: Turn, now: number): number | undefined {
  const starts = turn.steps.map((s) => s.startedAt).filter((t): t is number => t !== undefined);
  if (turn.response?.startedAt !== undefined) starts.push(turn.response.startedAt);
  if (starts.length === 0) return undefined;
  const start = Math.min(...starts);
  if (turn.status === "running") return now - start;
  const ends = turn.steps.map((s) => (s.startedAt ?? start) + (s.durationMs ?? 0));
  const response = turn.response;
  if (response?.startedAt !== undefined) ends.push(response.startedAt + (response.durationMs ?? 0));
  return Math.max(...ends) - start;
}

/** 1500 gives "1.5s", 75 000 gives "1m 15s". */
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)}ms`;
  if (ms < 60_000) return `${(ms / 1000).toFixed(1)}s`;
  const minutes = Math.floor(ms / 60_000);
  return `${minutes}m ${Math.round((ms - minutes * 60_000) / 1000)}s`;
}

export function firstLine(text: string | undefined): string {
  return (
    (text ?? "")
      .split("\n")
      .find((line) => line.trim() !== "")
      ?.trim() ?? ""
  );
}

export const STEP_BADGES: Record<Step["kind"], string> = {
  thinking: "思考",
  message: "说明",
  tool: "工具",
  skill: "技能",
  proposal: "提议",
};

type Titled = { title?: string; name?: string; after?: { name?: string } };

function proposalTitle(item: ProposalItem): string {
  const payload = (item.proposal ?? {}) as { action?: string };
  switch (item.kind) {
    case "category-proposal":
      return payload.action === "create" ? "提议新建分类" : "提议修改分类";
    case "question-proposal":
      return "提议新增题目";
    case "question-update-proposal":
      return "提议改题目分类";
    case "paper-proposal":
      return "提议组卷";
    default:
      return "提议";
  }
}

function proposalSubtitle(item: ProposalItem): string {
  const payload = (item.proposal ?? {}) as Titled & { question?: Titled; paper?: Titled };
  let text = "";
  if (item.kind === "category-proposal") text = payload.after?.name ?? "";
  else if (item.kind === "question-proposal" || item.kind === "question-update-proposal")
    text = firstLine(payload.question?.title ?? payload.title);
  else if (item.kind === "paper-proposal") text = payload.paper?.title ?? payload.title ?? "";
  else return "";
  return item.state === "pending" ? `${text} · 待确认` : text;
}

export function stepTitle(step: Step, capabilityTitle: (id: string) => string | undefined): string {
  const item = step.item;
  if (step.kind === "thinking") return "思考过程";
  if (step.kind === "message" && item.kind === "chat") return firstLine(item.text);
  if (item.kind === "tool") return item.title || item.toolName;
  if (item.kind === "skill") return capabilityTitle(item.capabilityId) ?? item.documentName;
  if (isProposal(item)) return proposalTitle(item);
  return "";
}

export function stepSubtitle(step: Step): string {
  const item = step.item;
  if (step.kind === "thinking" && item.kind === "chat") {
    const length = item.thinking?.length ?? 0;
    return length > 0 ? `${length} 字` : "";
  }
  if (item.kind === "tool")
    return item.state === "error" && firstLine(item.result) !== "" ? firstLine(item.result) : item.toolName;
  if (item.kind === "skill") return skillSubtitle(item);
  if (isProposal(item)) return proposalSubtitle(item);
  return "";
}

function skillSubtitle(item: SkillRunItem): string {
  if (item.state === "error" && typeof item.error === "string") return firstLine(item.error);
  if (item.state === "running") {
    const progress = Array.isArray(item.progress) ? (item.progress as { message?: string }[]) : [];
    return progress[progress.length - 1]?.message ?? "";
  }
  if (item.state === "done") return `${Array.isArray(item.drafts) ? item.drafts.length : 0} 道候选题`;
  return "";
}

export type { ToolItem };
