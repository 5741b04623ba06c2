// Inserting a formula or a picture from the toolbar. A selected formula or picture is kept: the new
// block goes after it, not in its place (a second Σ used to replace the formula just inserted), and
// a text cursor is left after the new block so typing and the next insertion follow it.
import type { Editor, JSONContent } from "@tiptap/core";
import { NodeSelection, TextSelection } from "@tiptap/pm/state";

export function insertBlock(editor: Editor, block: JSONContent): void {
  const { selection } = editor.state;
  const chain = editor.chain().focus();
  if (selection instanceof NodeSelection) chain.insertContentAt(selection.to, block);
  else chain.insertContent(block);
  chain.run();

  const after = editor.state.selection;
  if (!(after instanceof NodeSelection)) return;
  const end = after.to;
  const next = TextSelection.findFrom(editor.state.doc.resolve(end), 1, true);
  if (next) {
    editor.view.dispatch(editor.state.tr.setSelection(next));
    return;
  }
  // The block ends the document: a paragraph after it takes the cursor.
  editor
    .chain()
    .insertContentAt(end, { type: "paragraph" })
    .setTextSelection(end + 1)
    .run();
}
