// What the shell may reach of the bank: its screens, each loaded on demand as its own chunk, and the
// question editor that the paper view embeds in a dialog.
import { lazyRouteComponent } from "@tanstack/react-router";
import { createElement, lazy, Suspense } from "react";
import type { QuestionEditorProps } from "./questions/editor/question-editor";

export type { QuestionEditorProps };

export const QuestionListScreen = lazyRouteComponent(
  () => import("./questions/list/list-page"),
  "QuestionListPage",
);

export const CategoriesScreen = lazyRouteComponent(
  () => import("./categories/categories-page"),
  "CategoriesPage",
);

export const TrashScreen = lazyRouteComponent(() => import("./questions/trash/trash-page"), "TrashPage");

export const DuplicatesScreen = lazyRouteComponent(
  () => import("./duplicates/duplicates-page"),
  "DuplicatesPage",
);

export const NewQuestionScreen = lazyRouteComponent(
  () => import("./questions/editor/editor-screens"),
  "NewQuestionScreen",
);

export const QuestionEditScreen = lazyRouteComponent(
  () => import("./questions/editor/editor-screens"),
  "QuestionEditScreen",
);

const QuestionEditorChunk = lazy(() =>
  import("./questions/editor/question-editor").then((module) => ({ default: module.QuestionEditor })),
);

/** The question editor for a dialog; its code loads the first time one is shown. */
export function QuestionEditor(props: QuestionEditorProps) {
  return createElement(
    Suspense,
    { fallback: createElement("p", { className: "p-6 text-sm text-muted-foreground" }, "加载中...") },
    createElement(QuestionEditorChunk, props),
  );
}
