// Injects the media client into every screen that edits rich content.
import { createContext, type ReactNode, useContext } from "react";
import type { MediaClient } from "./media-client";

const MediaContext = createContext<MediaClient | null>(null);

export const MISSING_MEDIA_MESSAGE =
  "useMedia 必须在 <MediaProvider> 内部使用：图片上传能力由宿主应用注入（见 web/src/lib/media-provider）。";

export function MediaProvider({ media, children }: { media: MediaClient; children: ReactNode }) {
  return <MediaContext.Provider value={media}>{children}</MediaContext.Provider>;
}

export function useMedia(): MediaClient {
  const media = useContext(MediaContext);
  if (!media) throw new Error(MISSING_MEDIA_MESSAGE);
  return media;
}
