// Pasting and dropping into the rich input: word-processor HTML is cleaned and its pictures taken
// from the RTF beside it; pasted or dropped picture files are uploaded and inserted as pictures.
import { type Editor, Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { MediaClient } from "@/lib/media";
import { cleanPastedDocument, isWordProcessorHtml } from "./paste-cleaning";
import { extractRtfPictures, pictureFile } from "./rtf-pictures";

function imageFiles(files: Iterable<File>): File[] {
  return [...files].filter((file) => file.type.startsWith("image/"));
}

function pastedImageFiles(data: DataTransfer): File[] {
  const fromItems = [...data.items]
    .filter((item) => item.kind === "file" && item.type.startsWith("image/"))
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
  return fromItems.length > 0 ? fromItems : imageFiles(data.files);
}

/** The HTML to insert for a word-processor paste; the pasted HTML itself when any step fails. */
export async function wordPasteHtml(media: MediaClient, html: string, rtf: string): Promise<string> {
  try {
    const pictures = rtf === "" ? [] : extractRtfPictures(rtf);
    const urls: string[] = [];
    for (const picture of pictures) urls.push((await media.uploadImage(pictureFile(picture))).url);
    return cleanPastedDocument(new DOMParser().parseFromString(html, "text/html"), urls);
  } catch (error) {
    console.warn("Word 内容粘贴处理失败，按原样插入", error);
    return html;
  }
}

function uploadAndInsert(editor: Editor, media: MediaClient, file: File, at: () => number | null): void {
  media
    .uploadImage(file)
    .then(({ url }) => {
      if (editor.isDestroyed) return;
      const image = { type: "image", attrs: { src: url } };
      const pos = at();
      if (pos === null) editor.chain().focus().insertContent(image).run();
      else editor.chain().insertContentAt(Math.min(pos, editor.state.doc.content.size), image).run();
    })
    .catch((error: unknown) => console.warn("图片上传失败", file.name, error));
}

export function pasteAndDrop(media: () => MediaClient) {
  return Extension.create({
    name: "pasteAndDrop",
    addProseMirrorPlugins() {
      const editor = this.editor;
      return [
        new Plugin({
          key: new PluginKey("pasteAndDrop"),
          props: {
            handlePaste(_view, event) {
              const data = event.clipboardData;
              if (!data) return false;
              const html = data.getData("text/html");
              if (html !== "" && isWordProcessorHtml(html)) {
                void wordPasteHtml(media(), html, data.getData("text/rtf")).then((cleaned) => {
                  if (!editor.isDestroyed) editor.chain().focus().insertContent(cleaned).run();
                });
                return true;
              }
              if (html !== "" || data.getData("text/plain").trim() !== "") return false;
              const files = pastedImageFiles(data);
              if (files.length === 0) return false;
              for (const file of files) uploadAndInsert(editor, media(), file, () => null);
              return true;
            },
            handleDrop(view, event, _slice, moved) {
              if (moved) return false;
              const files = imageFiles(event.dataTransfer?.files ?? []);
              if (files.length === 0) return false;
              const at = view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos ?? null;
              for (const file of files) uploadAndInsert(editor, media(), file, () => at);
              return true;
            },
          },
        }),
      ];
    },
  });
}
