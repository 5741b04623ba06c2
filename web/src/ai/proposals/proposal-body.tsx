// The body of a proposal card: what the proposal would write, per kind.
import type { ReactNode } from "react";
import { DIFFICULTY_LABELS, type Difficulty, questionTypeLabel } from "@/lib/records";
import type { TypedProposal } from "./proposal-kinds";

type Names = ReadonlyMap<string, string>;

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex gap-2 text-sm">
      <span className="shrink-0 text-muted-foreground">{label}</span>
      <span className="min-w-0 break-words whitespace-pre-line">{children}</span>
    </div>
  );
}

function Change({ before, after }: { before: string; after: string }) {
  return (
    <>
      <s className="text-muted-foreground">{before === "" ? "（空）" : before}</s> →{" "}
      {after === "" ? "（空）" : after}
    </>
  );
}

function difficultyLabel(value: string | null | undefined): string {
  return value ? (DIFFICULTY_LABELS[value as Difficulty] ?? value) : "未设置";
}

function categoryName(names: Names, id: string | null | undefined, none: string): string {
  return id ? (names.get(id) ?? id) : none;
}

export function ProposalBody({ proposal, categories }: { proposal: TypedProposal; categories: Names }) {
  switch (proposal.kind) {
    case "category": {
      const { after, before } = proposal.payload;
      const parent = (id: string | null | undefined) => categoryName(categories, id, "顶级");
      if (proposal.payload.action === "create" || !before) {
        return (
          <>
            <Row label="名称">{after.name}</Row>
            {after.description ? <Row label="描述">{after.description}</Row> : null}
            {after.parentId ? <Row label="上级">{parent(after.parentId)}</Row> : null}
            {after.sortOrder ? <Row label="排序">{after.sortOrder}</Row> : null}
          </>
        );
      }
      const rows: [string, string, string][] = [
        ["名称", before.name, after.name],
        ["描述", before.description ?? "", after.description ?? ""],
        ["上级", parent(before.parentId), parent(after.parentId)],
        ["排序", String(before.sortOrder ?? ""), String(after.sortOrder ?? "")],
      ];
      return rows
        .filter(([, a, b]) => a !== b)
        .map(([label, a, b]) => (
          <Row key={label} label={label}>
            <Change before={a} after={b} />
          </Row>
        ));
    }
    case "question": {
      const { question, categoryId, difficulty } = proposal.payload;
      const marked = (question.options ?? [])
        .filter((option) => option.isAnswer)
        .map((option) => option.label);
      const answer = marked.length > 0 ? marked.join("") : (question.answer ?? "");
      return (
        <>
          <p className="text-xs text-muted-foreground">
            {questionTypeLabel(question.type)}
            {difficulty ? ` · ${difficultyLabel(difficulty)}` : ""}
          </p>
          <p className="text-sm whitespace-pre-line">{question.title}</p>
          {proposal.payload.images?.map((image) => (
            <img
              key={image.dataUrl}
              src={image.dataUrl}
              alt={image.name ?? "题目图片"}
              className="h-16 w-auto rounded border"
            />
          ))}
          {question.options?.length ? (
            <ul className="text-sm">
              {question.options.map((option) => (
                <li key={option.label} className={option.isAnswer ? "font-semibold text-primary" : undefined}>
                  {option.label}. {option.text}
                </li>
              ))}
            </ul>
          ) : null}
          {answer ? <Row label="答案">{answer}</Row> : null}
          {question.analysis ? <Row label="解析">{question.analysis}</Row> : null}
          <Row label="分类">{categoryName(categories, categoryId, "未分类")}</Row>
        </>
      );
    }
    case "question-update": {
      const { content, before, after, imageAction } = proposal.payload;
      const labels = { title: "题干", answer: "答案", analysis: "解析" } as const;
      return (
        <>
          <p className="line-clamp-2 text-sm">{proposal.payload.title}</p>
          {content
            ? (["title", "answer", "analysis"] as const)
                .filter((field) => content.changed.includes(field))
                .map((field) => (
                  <Row key={field} label={labels[field]}>
                    <s className="block text-muted-foreground">{content.before[field] || "（空）"}</s>
                    <span className="block">{content.after[field] || "（空）"}</span>
                  </Row>
                ))
            : null}
          {content?.changed.includes("options") ? (
            <Row label="选项">
              <s className="block text-muted-foreground">
                {content.before.options.map((o) => `${o.label}. ${o.text}`).join("  ")}
              </s>
              <span className="block">
                {content.after.options.map((o) => (
                  <span key={o.label} className={o.isAnswer ? "mr-2 font-bold" : "mr-2"}>
                    {o.label}. {o.text}
                  </span>
                ))}
              </span>
            </Row>
          ) : null}
          {imageAction !== undefined ? (
            <p className="text-sm">
              题干图片：
              {imageAction === "remove"
                ? "移除全部图片"
                : imageAction === "replace"
                  ? "替换为新图片"
                  : "追加新图片"}
            </p>
          ) : null}
          {before.categoryId !== after.categoryId ? (
            <Row label="分类">
              <Change
                before={categoryName(categories, before.categoryId, "未分类")}
                after={categoryName(categories, after.categoryId, "未分类")}
              />
            </Row>
          ) : null}
          {(before.difficulty ?? null) !== (after.difficulty ?? null) ? (
            <Row label="难度">
              <Change before={difficultyLabel(before.difficulty)} after={difficultyLabel(after.difficulty)} />
            </Row>
          ) : null}
        </>
      );
    }
    case "question-delete":
      return (
        <>
          <p className="text-sm text-destructive">删除不可撤销；应用前还会再确认一次。</p>
          <ul className="text-sm">
            {proposal.payload.questions.map((question) => (
              <li key={question.id}>
                {question.title}
                <span className="text-muted-foreground">
                  {" "}
                  {questionTypeLabel(question.type)}
                  {question.categoryName ? ` · ${question.categoryName}` : ""}
                </span>
              </li>
            ))}
          </ul>
        </>
      );
    case "paper-update": {
      const { before, after } = proposal.payload;
      const shown = (value: number | undefined) => (value === undefined ? "未设置" : String(value));
      const sections = (list: { id?: string; title: string; items: { score: number }[] }[]) =>
        list.map((s) => (
          <li key={`${s.id ?? ""}:${s.title}`}>
            {s.title} · {s.items.length} 题 · {s.items.reduce((sum, item) => sum + item.score, 0)} 分
          </li>
        ));
      return (
        <>
          {proposal.payload.delete === true ? (
            <p className="text-sm text-destructive">
              删除试卷不会删除题库题目，但试卷结构和题目链接会移除；应用前还会再确认一次。
            </p>
          ) : null}
          {before.title !== after.title ? (
            <Row label="标题">
              <Change before={before.title} after={after.title} />
            </Row>
          ) : null}
          {before.timeLimit !== after.timeLimit ? (
            <Row label="限时">
              <Change before={shown(before.timeLimit)} after={shown(after.timeLimit)} />
            </Row>
          ) : null}
          {before.totalScore !== after.totalScore ? (
            <Row label="总分">
              <Change before={shown(before.totalScore)} after={shown(after.totalScore)} />
            </Row>
          ) : null}
          {proposal.payload.delete === true ? null : (
            <div className="grid grid-cols-2 gap-2 text-sm">
              <div>
                <p className="text-muted-foreground">当前结构</p>
                <ul>{sections(before.sections)}</ul>
              </div>
              <div>
                <p className="text-muted-foreground">调整后</p>
                <ul>{sections(after.sections)}</ul>
              </div>
            </div>
          )}
        </>
      );
    }
    case "paper": {
      const { paper, sectionTitle, questions } = proposal.payload;
      return (
        <>
          <p className="text-sm font-medium">{paper.title}</p>
          {paper.description ? <p className="text-sm text-muted-foreground">{paper.description}</p> : null}
          <p className="text-sm">{sectionTitle}</p>
          <ol className="list-decimal pl-5 text-sm">
            {questions.map((question) => (
              <li key={question.id}>
                {questionTypeLabel(question.type)}
                {question.categoryName ? ` [${question.categoryName}]` : ""} {question.title}
                {question.difficulty ? ` · ${difficultyLabel(question.difficulty)}` : ""}
              </li>
            ))}
          </ol>
        </>
      );
    }
  }
}
