import { describe, expect, it } from "vitest";
import type { ConversationSummary, Project } from "@/lib/ai";
import { chatWorkplace } from "./workplace";

const physics: Project = { id: "p1", name: "物理", dir: "/d/物理", archived: false, conversationCount: 1 };
const conversation = (id: string, projectId: string | null): ConversationSummary => ({
  id,
  title: id,
  preview: "",
  updatedAt: 0,
  projectId,
});
const conversations = [conversation("c1", "p1"), conversation("c2", null), conversation("c3", "gone")];

describe("where a chat works", () => {
  it.each([
    ["/q/chat", "p1", { kind: "project", project: physics }],
    ["/q/chat", undefined, { kind: "new" }],
    ["/q/chat", "gone", { kind: "new" }],
    ["/q/chat/c1", undefined, { kind: "project", project: physics }],
    ["/q/chat/c2", "p1", { kind: "temporary" }],
    ["/q/chat/c3", undefined, { kind: "temporary" }],
    ["/q/chat/unknown", undefined, null],
    ["/q/projects", undefined, null],
  ])("%s with project %s", (path, project, expected) =>
    expect(chatWorkplace(path, project, conversations, [physics])).toEqual(expected),
  );
});
