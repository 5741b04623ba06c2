// The question editor: the header, the tag fields, the body of the current mode and the save footer.
// Used as the "/q/questions/new" and "/q/questions/$id" screens and inside the paper view's dialog.
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate, useRouter } from "@tanstack/react-router";
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";
import { type BrokenFormula, brokenFormulas } from "@/components/rich-input/formula-check";
import { Button } from "@/components/ui/button";
import { runAction } from "@/lib/qapi/action";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { SimilarQuestion } from "@/lib/qapi/similarity";
import type { Category, Question } from "@/lib/records";
import { nearCopiesBeforeSave } from "../similar/editor-similar";
import { SimilarHint } from "../similar/similar-hint";
import { SimilarSaveDialog } from "../similar/similar-save-dialog";
import { BrokenFormulasDialog } from "./broken-formulas-dialog";
import { compareQuestionFields } from "./conflict-fields";
import { ConflictPanel } from "./conflict-panel";
import { EditorHeader } from "./editor-header";
import { type EditorState, initialEditorState, isBusy, switchMode } from "./editor-state";
import { FastBody } from "./fast-body";
import { HistoryPanel } from "./history-panel";
import { LeaveGuard } from "./leave-dialog";
import { type SaveOutcome, sendQuestion } from "./save-question";
import { StructuredBody } from "./structured-body";
import { TagFields } from "./tag-fields";
import { EMPTY_STEM, editorWriteBody, holdsUnsavedImage, stemIsBlank } from "./write-body";

export type QuestionEditorProps = {
  categories: Category[];
  /** The stored question to edit; without it a new one is written. */
  question?: Question;
  /** Given inside a dialog: "返回" and "取消" call it instead of going back in the history. */
  onCancel?: () => void;
  /** Given inside a dialog: called with the saved question's id instead of navigating. */
  onSuccess?: (id: string) => void;
};

export function QuestionEditor({ categories, question, onCancel, onSuccess }: QuestionEditorProps) {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const router = useRouter();
  const navigate = useNavigate();
  const [state, setState] = useState<EditorState>(() => initialEditorState(question));
  const [saving, setSaving] = useState(false);
  const [broken, setBroken] = useState<BrokenFormula[] | null>(null);
  // The bank's near-copies of what is being saved, while the user is asked whether to save anyway.
  const [nearCopies, setNearCopies] = useState<SimilarQuestion[] | null>(null);
  // The revision the user's edit starts from: the loaded one, or theirs once a conflict is settled.
  const [baseRevision, setBaseRevision] = useState(question?.revision);
  const [conflict, setConflict] = useState<Extract<SaveOutcome, { kind: "conflict" }> | null>(null);
  // Raised to reload the bodies' rich inputs from a state put in whole (their version taken).
  const [loaded, setLoaded] = useState(0);
  const [showHistory, setShowHistory] = useState(false);
  // Read by the leave guard, which must see the latest value without re-registering.
  const dirty = useRef(false);

  const edit = useCallback((change: (state: EditorState) => EditorState) => {
    dirty.current = true;
    setState(change);
  }, []);
  const reportBusy = useCallback((id: string, busy: boolean) => {
    setState((current) =>
      current.busy[id] === busy ? current : { ...current, busy: { ...current.busy, [id]: busy } },
    );
  }, []);

  const leave = () => {
    if (onCancel) onCancel();
    else if (router.history.canGoBack()) router.history.back();
    // Opened directly (a new window, a typed address): back would leave the interface.
    else void navigate({ to: "/q/questions" });
  };

  const busy = isBusy(state);
  const save = async (acceptBrokenFormulas = false, revision = baseRevision, acceptNearCopies = false) => {
    if (busy || saving) return;
    setBroken(null);
    setNearCopies(null);
    const body = editorWriteBody(state);
    if (stemIsBlank(body)) {
      toast.error(EMPTY_STEM);
      return;
    }
    if (holdsUnsavedImage(body)) {
      toast.error("部分图片仍在处理中，请稍候再试");
      return;
    }
    const unreadable = brokenFormulas([body]);
    if (unreadable.length > 0 && !acceptBrokenFormulas) {
      setBroken(unreadable);
      return;
    }
    setSaving(true);
    if (!acceptNearCopies) {
      const copies = await nearCopiesBeforeSave(qApi, body, question?.id);
      if (copies.length > 0) {
        setSaving(false);
        setNearCopies(copies);
        return;
      }
    }
    const outcome = await runAction({
      run: () => sendQuestion(qApi, body, question ? { id: question.id, revision } : undefined),
      success: (done) => {
        if (done.kind === "conflict") return undefined;
        return question ? "题目已更新" : "题目已创建";
      },
      fallback: "保存失败",
      followUp: (done) =>
        invalidateBankKeys(
          queryClient,
          bankKeys.questionLists(),
          bankKeys.question(done.kind === "saved" ? done.id : done.current.id),
        ),
    });
    setSaving(false);
    if (outcome === undefined) return;
    if (outcome.kind === "conflict") {
      setConflict(outcome);
      return;
    }
    setConflict(null);
    const id = outcome.id;
    dirty.current = false;
    if (onSuccess) onSuccess(id);
    else if (question) void navigate({ to: "/q/questions", replace: true });
    else void navigate({ to: "/q/questions/$id", params: { id }, replace: true });
  };

  const saveMine = () => {
    if (!conflict) return;
    setBaseRevision(conflict.current.revision);
    void save(false, conflict.current.revision, true);
  };
  /** Puts a stored version into the editor in place of what was typed. */
  const load = (stored: Question) => {
    setState(initialEditorState(stored));
    setBaseRevision(stored.revision);
    setLoaded((count) => count + 1);
    setConflict(null);
    dirty.current = false;
  };
  const takeTheirs = () => {
    if (conflict) load(conflict.current);
  };
  // Only a server that keeps revisions keeps a history.
  const hasHistory = question !== undefined && question.revision !== undefined;

  let saveText = "保存题目";
  if (saving) saveText = "保存中...";
  else if (busy) saveText = "图片上传中...";

  return (
    <div className="flex flex-col gap-4 pb-6">
      <LeaveGuard dirty={dirty} />
      <BrokenFormulasDialog
        broken={broken}
        onBack={() => setBroken(null)}
        onSaveAnyway={() => void save(true)}
      />
      <SimilarSaveDialog
        matches={nearCopies}
        onBack={() => setNearCopies(null)}
        onSaveAnyway={() => void save(true, baseRevision, true)}
      />
      {conflict && (
        <ConflictPanel
          message={conflict.message}
          comparison={compareQuestionFields(editorWriteBody(state), conflict.current, categories)}
          saving={saving}
          onSaveMine={saveMine}
          onTakeTheirs={takeTheirs}
        />
      )}
      <EditorHeader
        categories={categories}
        mode={state.mode}
        category={state.category}
        type={state.type}
        difficulty={state.difficulty}
        onBack={leave}
        onMode={(mode) => setState((current) => switchMode(current, mode))}
        onCategory={(category) => edit((current) => ({ ...current, category }))}
        onType={(type) => edit((current) => ({ ...current, type }))}
        onDifficulty={(difficulty) => edit((current) => ({ ...current, difficulty }))}
      />
      <TagFields
        texts={state.tagTexts}
        onChange={(tagTexts) => edit((current) => ({ ...current, tagTexts }))}
      />
      {state.mode === "fast" ? (
        <FastBody
          key={loaded}
          document={state.fastDocument}
          onChange={(fastDocument) => edit((current) => ({ ...current, fastDocument }))}
          onBusyChange={reportBusy}
        />
      ) : (
        <StructuredBody
          key={loaded}
          type={state.type}
          structured={state.structured}
          onChange={(update) => edit((current) => ({ ...current, structured: update(current.structured) }))}
          onBusyChange={reportBusy}
        />
      )}
      {hasHistory && showHistory && (
        <HistoryPanel question={question} categories={categories} onRestored={load} />
      )}
      <div className="flex justify-end gap-2 border-t border-border pt-4">
        {hasHistory && (
          <Button
            type="button"
            variant="ghost"
            className="mr-auto"
            aria-expanded={showHistory}
            onClick={() => setShowHistory(!showHistory)}
          >
            历史版本
          </Button>
        )}
        <SimilarHint state={state} ownId={question?.id} />
        <Button type="button" variant="outline" onClick={leave}>
          取消
        </Button>
        <Button type="button" disabled={saving || busy} onClick={() => void save()}>
          {saveText}
        </Button>
      </div>
    </div>
  );
}
