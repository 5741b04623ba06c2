// Starting, stopping and following skill runs in one chat view's transcript. The runtime calls come in
// as functions so the view passes the real ones; at most one user-started run is in progress at a time.
import type { SkillEvent, SkillRunInput } from "@/lib/ai";
import type { SkillRunItem, Transcript, TranscriptItem } from "../../transcript/transcript";
import { applySkillEvent, failedStart, isTerminal, makeRunId, userRun } from "./skill-run";

/** The parts of the chat session a run needs. */
export type RunTranscript = {
  snapshot: () => { items: Transcript };
  append: (item: TranscriptItem) => void;
  update: (id: string, change: (item: TranscriptItem) => TranscriptItem) => void;
  setBanner: (banner: string | null) => void;
};

export type SkillRunnerOptions = {
  now?: () => number;
  runSkill: (params: { runId: string; capabilityId: string; input: SkillRunInput }) => Promise<void>;
  skillCancel: (runId: string) => Promise<unknown>;
  describeFailure: (error: unknown) => string;
  /** The run in progress changed (its id, or null). */
  onInProgress?: (runId: string | null) => void;
  /** After every terminal event, with the run as it ended when the transcript holds it. */
  onRunEnded?: (run: SkillRunItem | undefined) => void;
};

export type SkillStart = { capabilityId: string; input: SkillRunInput };

function findRun(items: Transcript, runId: string): SkillRunItem | undefined {
  return items.find((item): item is SkillRunItem => item.kind === "skill" && item.runId === runId);
}

export class SkillRunner {
  private running: string | null = null;
  private readonly now: () => number;

  constructor(
    private readonly chat: RunTranscript,
    private readonly options: SkillRunnerOptions,
  ) {
    this.now = options.now ?? Date.now;
  }

  inProgress(): string | null {
    return this.running;
  }

  private setRunning(runId: string | null): void {
    this.running = runId;
    this.options.onInProgress?.(runId);
  }

  async start({ capabilityId, input }: SkillStart): Promise<void> {
    const now = this.now();
    this.chat.setBanner(null);
    const runId = makeRunId(now);
    this.chat.append(
      userRun(now, { runId, capabilityId, documentName: input.documentName, text: input.text }),
    );
    this.setRunning(runId);
    try {
      await this.options.runSkill({ runId, capabilityId, input });
    } catch (error) {
      if (this.running === runId) this.setRunning(null);
      const message = this.options.describeFailure(error);
      this.chat.update(runId, (item) =>
        item.kind === "skill" ? failedStart(item, message, this.now()) : item,
      );
    }
  }

  /** Asks the runtime to stop the run in progress; the run ends with its terminal event. */
  cancel(): void {
    if (this.running) this.options.skillCancel(this.running).catch(() => undefined);
  }

  handle(event: SkillEvent): void {
    const found = findRun(this.chat.snapshot().items, event.runId);
    const next = applySkillEvent(found, event, this.now());
    if (next && !found) this.chat.append(next);
    else if (found && next && next !== found) this.chat.update(found.id, () => next);
    if (!isTerminal(event)) return;
    if (this.running === event.runId) this.setRunning(null);
    this.options.onRunEnded?.(next);
  }
}
