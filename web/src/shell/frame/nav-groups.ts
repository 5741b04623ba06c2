// The navigation groups of the sidebar, in the order shown: 题库, then the groups the features
// export from their public modules (提议, 项目, 对话) as their screens arrive.
import { BookOpen, CopyCheck, FileText, FolderTree, Layers, Trash2 } from "lucide-react";
import { conversationNavSource, projectNavSource, proposalNavSource } from "@/ai/public";
import type { NavGroup, NavGroupSource } from "@/lib/frame-parts";

export const bankGroup: NavGroup = {
  id: "bank",
  label: "题库",
  collapsible: true,
  entries: [
    { title: "题目", to: "/q/questions", icon: BookOpen },
    { title: "试卷", to: "/q/papers", icon: FileText, excludes: ["/q/papers/assemble"] },
    { title: "组卷", to: "/q/papers/assemble", icon: Layers },
    { title: "分类", to: "/q/categories", icon: FolderTree },
    { title: "查重", to: "/q/duplicates", icon: CopyCheck },
    { title: "回收站", to: "/q/trash", icon: Trash2 },
  ],
};

export const NAV_GROUP_SOURCES: readonly NavGroupSource[] = [
  { id: "bank", useGroup: () => bankGroup },
  proposalNavSource,
  projectNavSource,
  conversationNavSource,
];
