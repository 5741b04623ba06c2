// The navigation groups the shell itself owns; the AI workspace adds its groups through
// registerNavGroup when its screens are built.
import { BookOpen, FileText, FolderTree, Layers } from "lucide-react";
import type { NavGroup } from "../navigation";

export const bankGroup: NavGroup = {
  id: "bank",
  label: "题库",
  collapsible: true,
  entries: [
    { title: "题目", to: "/q/questions", icon: BookOpen },
    { title: "试卷", to: "/q/papers", icon: FileText, excludes: ["/q/papers/assemble"] },
    { title: "组卷", to: "/q/papers/assemble", icon: Layers },
    { title: "分类", to: "/q/categories", icon: FolderTree },
  ],
};

/** A group source is a hook, so that groups with live rows (projects, conversations) can read stores. */
export type NavGroupSource = { order: number; useGroup: () => NavGroup | null };

const sources: NavGroupSource[] = [{ order: 10, useGroup: () => bankGroup }];

/** Groups are shown by `order`: 题库 10, 提议 20, 项目 30, 对话 40. */
export function registerNavGroup(source: NavGroupSource): void {
  sources.push(source);
  sources.sort((a, b) => a.order - b.order);
}

export function navGroupSources(): readonly NavGroupSource[] {
  return sources;
}
