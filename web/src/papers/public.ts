// What the shell may reach of the papers: their screens, each loaded on demand as its own chunk.
import { lazyRouteComponent } from "@tanstack/react-router";

export const ComposerScreen = lazyRouteComponent(() => import("./composer/composer-page"), "ComposerPage");

export const PaperListScreen = lazyRouteComponent(() => import("./list/paper-list-page"), "PaperListPage");

export const PaperViewScreen = lazyRouteComponent(() => import("./view/paper-view-page"), "PaperViewPage");

export const PaperImportScreen = lazyRouteComponent(() => import("./import/import-page"), "ImportPage");
