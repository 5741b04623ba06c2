// The rich input every text field of the question editor uses: a document editor with a small
// toolbar, TeX formulas and pictures that end up in the server's media store.
import { createDocument } from "@tiptap/core";
import { Fragment, type Node as ProseMirrorNode, type ResolvedPos, Slice } from "@tiptap/pm/model";
import { type Editor, EditorContent, useEditor } from "@tiptap/react";
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { errorMessage } from "@/components/ui/error-message";
import { useMedia } from "@/lib/media";
import type { JSONContent } from "@/lib/records/content";
import { BlockDragHandle } from "./drag-handle";
import { editorExtensions, inputRulesWithoutNumberedList } from "./editor-extensions";
import { ImageMover } from "./image-mover";
import { insertBlock } from "./insert-block";
import { pasteAndDrop } from "./paste-and-drop";
import { fillBySlices, fillsBySlices } from "./slice-fill";
import { Toolbar } from "./toolbar";
import "./rich-input.css";

export type RichInputProps = {
  /** Names this input in busy reports; also the editable element's id. */
  id: string;
  value: JSONContent | null;
  /** Each change, as the whole document. */
  onChange: (doc: JSONContent) => void;
  /** True while pictures of this input are still being moved to the server. */
  onBusyChange?: (id: string, busy: boolean) => void;
  placeholder?: string;
  "aria-label"?: string;
  /** A smaller toolbar, for option rows. */
  minimal?: boolean;
  /** False where typed "1. " must stay text, as in a pasted paper whose numbers are read as lines. */
  numberedListShortcut?: boolean;
  /** Reads pasted plain text as blocks (outside code); without it the text becomes paragraphs as it is. */
  readPastedText?: (text: string) => JSONContent[];
};

const EMPTY_DOCUMENT: JSONContent = { type: "doc", content: [{ type: "paragraph" }] };

/** The value as a document of this editor's schema, or null when it cannot be read. */
function asDocument(editor: Editor, value: JSONContent | null): ProseMirrorNode | null {
  try {
    return createDocument(value ?? EMPTY_DOCUMENT, editor.schema, undefined, { errorOnInvalidContent: true });
  } catch {
    return null;
  }
}

/** Pasted plain text as the reader makes it; in code it stays the text it is. */
function pastedTextSlice(text: string, $context: ResolvedPos, read: RichInputProps["readPastedText"]): Slice {
  const schema = $context.doc.type.schema;
  const plain = text.replace(/\r\n?/g, "\n");
  if ($context.parent.type.spec.code || read === undefined) {
    return new Slice(Fragment.from(plain === "" ? [] : schema.text(plain)), 0, 0);
  }
  const nodes = read(plain).map((block) => schema.nodeFromJSON(block));
  // Text lines at either end join the lines around the cursor, as a plain paste does.
  const open = (node: ProseMirrorNode | undefined) => (node?.isTextblock ? 1 : 0);
  return new Slice(Fragment.fromArray(nodes), open(nodes[0]), open(nodes.at(-1)));
}

/** The document handed to `onChange`, remembered as the input's own. */
function emitDocument(
  editor: Editor,
  emitted: WeakSet<JSONContent>,
  props: Pick<RichInputProps, "onChange">,
) {
  const doc = editor.getJSON() as JSONContent;
  emitted.add(doc);
  props.onChange(doc);
}

type FillState = { changed: boolean };

/**
 * A long value goes in by slices. Changes made during the fill (pictures moving to the server, keys
 * typed) are held back and told once, as the whole document, at its end. The input stays editable:
 * switching that off and on again restyles every block of the document. Answers the effect's
 * clean-up: a newer value stops the fill.
 */
function fillLongValue(
  editor: Editor,
  value: JSONContent & { content: JSONContent[] },
  filling: { current: FillState | null },
  emit: (editor: Editor) => void,
): () => void {
  const held: FillState = { changed: false };
  filling.current = held;
  const fill = fillBySlices(editor, value);
  const finish = () => {
    // A fill started since owns the input now.
    if (filling.current !== held) return;
    filling.current = null;
    if (!editor.isDestroyed && held.changed) emit(editor);
  };
  fill.done
    .catch(() => {
      // Content outside the schema: the editor's lenient reading, in one go.
      if (!editor.isDestroyed) editor.commands.setContent(value, { emitUpdate: false });
    })
    .finally(finish);
  return () => fill.stop();
}

export function RichInput(props: RichInputProps) {
  const media = useMedia();
  // The latest callbacks, read by the editor's handlers created once.
  const latest = useRef(props);
  latest.current = props;

  const mediaRef = useRef(media);
  mediaRef.current = media;
  const moverRef = useRef<ImageMover | null>(null);
  // Every document handed to `onChange`. One of them coming back as the value is the editor's own:
  // typing runs ahead of rendering, so the value may be a document a few keys old, and putting it
  // back would drop the keys typed since.
  const emitted = useRef(new WeakSet<JSONContent>());
  // Set while a long value goes in by slices; `changed` when something else changed the document.
  const filling = useRef<FillState | null>(null);
  const created = useRef(props.value);

  const extensions = editorExtensions({
    placeholder: props.placeholder,
    extra: [pasteAndDrop(() => mediaRef.current), BlockDragHandle],
  });
  const editor = useEditor({
    extensions,
    enableInputRules: props.numberedListShortcut === false ? inputRulesWithoutNumberedList(extensions) : true,
    content: props.value ?? EMPTY_DOCUMENT,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: {
        id: props.id,
        role: "textbox",
        "aria-multiline": "true",
        ...(props["aria-label"] ? { "aria-label": props["aria-label"] } : {}),
        class: "rich-input-content min-h-20 px-3 py-2 pl-7 text-sm leading-relaxed outline-none",
      },
      ...(props.readPastedText
        ? {
            clipboardTextParser: (text: string, $context: ResolvedPos) =>
              pastedTextSlice(text, $context, latest.current.readPastedText),
          }
        : {}),
    },
    onUpdate: ({ editor: current }) => {
      if (filling.current) filling.current.changed = true;
      else emitDocument(current, emitted.current, latest.current);
    },
    // Pictures move after any change of the document, also one from outside, and once at the start.
    onTransaction: ({ transaction }) => {
      if (transaction.docChanged) moverRef.current?.schedule();
    },
  });

  useEffect(() => {
    const mover = new ImageMover({
      media: mediaRef.current,
      target: () => (editor.isDestroyed ? null : editor.view),
      onBusy: (busy) => latest.current.onBusyChange?.(latest.current.id, busy),
    });
    moverRef.current = mover;
    mover.schedule();
    return () => {
      moverRef.current = null;
      mover.destroy();
    };
  }, [editor]);

  // A value from outside replaces the content only when it is another document, and silently.
  useEffect(() => {
    if (!editor || editor.isDestroyed || (props.value !== null && emitted.current.has(props.value))) return;
    const value = props.value;
    // The editor was made with its first value already.
    if (fillsBySlices(value) && value !== created.current)
      return fillLongValue(editor, value, filling, (current) =>
        emitDocument(current, emitted.current, latest.current),
      );
    const next = asDocument(editor, value);
    if (next?.eq(editor.state.doc)) return;
    // The document read once is the content, not parsed a second time.
    editor.commands.setContent(next ?? value ?? EMPTY_DOCUMENT, { emitUpdate: false });
  }, [editor, props.value]);

  const insertPickedImage = (file: File) => {
    media
      .uploadImage(file)
      .then(({ url }) => {
        if (editor.isDestroyed) return;
        insertBlock(editor, { type: "image", attrs: { src: url } });
      })
      .catch((error: unknown) => toast.error(errorMessage(error, "上传图片失败")));
  };

  return (
    <div
      className="rich-input rounded-md border border-input bg-background focus-within:ring-2 focus-within:ring-ring"
      data-rich-input={props.id}
    >
      <Toolbar editor={editor} minimal={props.minimal} onPickImage={insertPickedImage} />
      <div className="relative">
        <EditorContent editor={editor} />
      </div>
    </div>
  );
}

export default RichInput;
