// What the shell may reach of the bank: its screens, each loaded on demand as its own chunk.
import { lazyRouteComponent } from "@tanstack/react-router";

export const QuestionListScreen = lazyRouteComponent(
  () => import("./questions/list/list-page"),
  "QuestionListPage",
);

export const CategoriesScreen = lazyRouteComponent(
  () => import("./categories/categories-page"),
  "CategoriesPage",
);
