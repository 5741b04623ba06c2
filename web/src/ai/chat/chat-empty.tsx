// The empty transcript: what the assistant can do, where its files go, and five quick prompts.
import type { Project } from "@/lib/ai";

export const QUICK_PROMPTS = [
  {
    title: "整理题目",
    hint: "把一段文字拆成候选题，逐题确认后保存",
    text: "把这段整理成题目：1. 中国的首都是（ ）\nA. 上海 B. 北京",
  },
  { title: "查看题库", hint: "统计当前题库的题目数量与分布", text: "看下当前题库有多少道题目" },
  { title: "用技能处理文档", hint: "选择技能后粘贴或导入 .txt / .md", text: "/格式化题目 " },
  {
    title: "读写文件",
    hint: "在当前工作目录里新建或修改文件",
    text: "帮我在工作目录里新建一个 notes.md，写三条今天的笔记",
  },
  { title: "了解能力", hint: "列出可用的技能与工具", text: "你会哪些技能？" },
] as const;

export function workDirLine(project: Project | null, tempDir: string): string {
  if (project) return `文件工具限定在项目「${project.name}」的目录：${project.dir}`;
  return `未选择项目，文件写入临时目录：${tempDir || "首次使用后创建"}。可在「项目」中新建或选择项目。`;
}

export function ChatEmpty({
  project,
  tempDir,
  onPrompt,
}: {
  project: Project | null;
  tempDir: string;
  onPrompt: (text: string) => void;
}) {
  return (
    <div className="flex flex-col items-center gap-4 py-10 text-center">
      <h2 className="text-xl font-semibold">今天想做点什么？</h2>
      <p className="text-sm text-muted-foreground">
        直接提问；输入 <code className="rounded bg-muted px-1">/</code>{" "}
        选择技能；模型也可以在对话中自行调用技能。
      </p>
      <p className="text-xs text-muted-foreground">{workDirLine(project, tempDir)}</p>
      <div className="grid w-full gap-2 sm:grid-cols-2">
        {QUICK_PROMPTS.map((prompt) => (
          <button
            key={prompt.title}
            type="button"
            onClick={() => onPrompt(prompt.text)}
            className="flex flex-col items-start gap-1 rounded-md border border-border p-3 text-left hover:bg-muted"
          >
            <span className="text-sm font-medium">{prompt.title}</span>
            <span className="text-xs text-muted-foreground">{prompt.hint}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
