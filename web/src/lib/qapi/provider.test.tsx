import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { type MediaClient, MediaProvider, useMedia } from "@/lib/media";
import { QApiProvider, useQApi } from "./provider";
import type { QApi } from "./types";

function QApiProbe() {
  return <span>{typeof useQApi().getCategories}</span>;
}
function MediaProbe() {
  return <span>{useMedia().apiBaseUrl}</span>;
}

describe("injection", () => {
  it("hands the provided QApi and media client to screens", () => {
    const qApi = { getCategories: async () => [] } as unknown as QApi;
    const media = { apiBaseUrl: "http://bank.test" } as MediaClient;
    expect(
      renderToString(
        <QApiProvider qApi={qApi}>
          <MediaProvider media={media}>
            <QApiProbe />
            <MediaProbe />
          </MediaProvider>
        </QApiProvider>,
      ),
    ).toBe("<span>function</span><span>http://bank.test</span>");
  });

  it.each([
    [QApiProbe, "useQApi() 必须在 <QApiProvider> 内使用：请确认应用根节点注入了 QApi 实现。"],
    [
      MediaProbe,
      "useMedia 必须在 <MediaProvider> 内部使用：图片上传能力由宿主应用注入（见 web/src/lib/media-provider）。",
    ],
  ])("fails outside its provider", (Probe, message) => {
    expect(() => renderToString(<Probe />)).toThrow(message);
  });
});
