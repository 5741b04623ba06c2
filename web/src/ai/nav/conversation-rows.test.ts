import { describe, expect, it } from "vitest";
import type { ConversationSummary, Project } from "@/lib/ai";
import { conversationRows, timeLabel } from "./conversation-rows";

const now = new Date(2026, 11, 16, 9, 30).getTime();

describe("timeLabel", () => {
  it.each([
    ["today", new Date(2026, 11, 16, 0, 0), "00:00"],
    ["yesterday", new Date(2026, 11, 15, 23, 5), "昨天 23:05"],
    ["the start of yesterday", new Date(2026, 11, 15, 0, 0), "昨天 00:00"],
    ["before yesterday", new Date(2026, 11, 14, 23, 59), "12-14 23:59"],
  ])("%s", (_name, at, label) => {
    expect(timeLabel(at.getTime(), now)).toBe(label);
  });
});

describe("conversationRows", () => {
  const project = (id: string, archived = false): Project => ({
    id,
    name: `项目${id}`,
    dir: "/p",
    archived,
    conversationCount: 1,
  });
  const conv = (id: string, extra: Partial<ConversationSummary>): ConversationSummary => ({
    id,
    title: "标题",
    preview: "",
    updatedAt: now - 60_000,
    ...extra,
  });
  it("hides archived ones and those of archived projects, newest first, with their subtitles", () => {
    const rows = conversationRows(
      [
        conv("old", { updatedAt: now - 3 * 86_400_000, preview: "  标题 " }),
        conv("new", { preview: " 最后一句 ", projectId: "A" }),
        conv("gone", { archived: true }),
        conv("hidden", { projectId: "B" }),
        conv("orphan", { projectId: "Z", updatedAt: now - 120_000 }),
      ],
      [project("A"), project("B", true)],
      now,
    );
    expect(rows).toEqual([
      { id: "new", title: "标题", subtitle: "项目A · 09:29 · 最后一句", to: "/q/chat/new" },
      { id: "orphan", title: "标题", subtitle: "09:28", to: "/q/chat/orphan" },
      { id: "old", title: "标题", subtitle: "12-13 09:30", to: "/q/chat/old" },
    ]);
  });
});
