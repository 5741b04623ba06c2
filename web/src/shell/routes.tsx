// The route table: every screen of the interface, its search parameters, guards and redirects.
// A screen that is not built yet shows the not-found page inside the frame.
import type { QueryClient } from "@tanstack/react-query";
import {
  createBrowserHistory,
  createHashHistory,
  createRootRouteWithContext,
  createRoute,
  createRouter,
  Outlet,
  redirect,
  type SearchSchemaInput,
  stripSearchParams,
} from "@tanstack/react-router";
import { useState } from "react";
import { Toaster } from "sonner";
import { ChatScreen, InboxScreen, NewProjectScreen, ProjectListScreen, ProjectScreen } from "@/ai/public";
import {
  CategoriesScreen,
  DuplicatesScreen,
  NewQuestionScreen,
  QuestionEditScreen,
  QuestionListScreen,
  TrashScreen,
} from "@/bank/public";
import { DashboardScreen } from "@/dashboard/public";
import type { QApi } from "@/lib/qapi/types";
import {
  DEFAULT_PAGE,
  DEFAULT_PAGE_SIZE,
  type PaperListSearch,
  type QuestionListSearch,
  readPaperListSearch,
  readQuestionListSearch,
} from "@/lib/records/list-search";
import type { SessionService, TokenStore } from "@/lib/session";
import { ComposerScreen, PaperImportScreen, PaperListScreen, PaperViewScreen } from "@/papers/public";
import { Frame } from "./frame/frame";
import { usePageTitle } from "./page-title";
import { ErrorPage } from "./pages/error-page";
import { LoginPage } from "./pages/login-page";
import { NotFoundPage } from "./pages/not-found-page";
import { SettingsPage } from "./settings/settings-page";
import { readSettingsTab } from "./settings/settings-tabs";
import { useTheme } from "./theme/theme-service";

export type AppRouterContext = {
  qApi: QApi;
  queryClient: QueryClient;
  session: SessionService;
  tokenStore: TokenStore;
};

function RootLayout() {
  const { resolved } = useTheme();
  return (
    <>
      <Outlet />
      <Toaster position="top-center" richColors closeButton theme={resolved} />
    </>
  );
}

const rootRoute = createRootRouteWithContext<AppRouterContext>()({
  component: RootLayout,
  notFoundComponent: NotFoundPage,
});

const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  beforeLoad: () => {
    throw redirect({ to: "/dashboard" });
  },
});

const loginRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/login",
  validateSearch: (search: Record<string, unknown>): { redirect?: string } =>
    typeof search.redirect === "string" ? { redirect: search.redirect } : {},
  beforeLoad: async ({ context }) => {
    await context.session.sessionCheck();
    if (context.session.token()) throw redirect({ to: "/dashboard" });
  },
  component: function Login() {
    const { redirect: target } = loginRoute.useSearch();
    return <LoginPage redirect={target} />;
  },
});

const authenticatedRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "authenticated",
  // A stored session opens the frame at once and the frame confirms it in the background: it leaves
  // for the sign-in page when the check finds the session gone, and an unreachable server keeps it.
  beforeLoad: async ({ context, location }) => {
    if (context.session.token()) return;
    await context.session.sessionCheck();
    if (!context.session.token()) throw redirect({ to: "/login", search: { redirect: location.href } });
  },
  component: Frame,
});

const dashboardRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/dashboard",
  component: DashboardScreen,
});

const settingsRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/settings",
  validateSearch: (search: Record<string, unknown>): { tab?: "ai" | "usage" | "archive" } => {
    const tab = readSettingsTab(search.tab);
    return tab ? { tab } : {};
  },
  component: function Settings() {
    const { tab } = settingsRoute.useSearch();
    return <SettingsPage tab={tab ?? "general"} />;
  },
});

const listDefaults = { page: DEFAULT_PAGE, pageSize: DEFAULT_PAGE_SIZE };

const questionsRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/questions",
  validateSearch: (search: Partial<QuestionListSearch> & SearchSchemaInput) =>
    readQuestionListSearch(search as Record<string, unknown>),
  search: { middlewares: [stripSearchParams(listDefaults)] },
  // The screen's chunk loads with the route, so the screen renders without a suspense fallback.
  loader: () => QuestionListScreen.preload?.(),
  component: function Questions() {
    const search = questionsRoute.useSearch();
    const navigate = questionsRoute.useNavigate();
    return (
      <QuestionListScreen
        search={search}
        onSearchChange={(next) => void navigate({ search: next, replace: true })}
      />
    );
  },
});

const newQuestionRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/questions/new",
  loader: () => NewQuestionScreen.preload?.(),
  component: NewQuestionScreen,
});

const questionRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/questions/$id",
  loader: () => QuestionEditScreen.preload?.(),
  component: function QuestionEdit() {
    const { id } = questionRoute.useParams();
    return <QuestionEditScreen id={id} />;
  },
});

const papersRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/papers",
  validateSearch: (search: Partial<PaperListSearch> & SearchSchemaInput) =>
    readPaperListSearch(search as Record<string, unknown>),
  search: { middlewares: [stripSearchParams(listDefaults)] },
  loader: () => PaperListScreen.preload?.(),
  component: PaperListScreen,
});

const paperRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/papers/$id",
  loader: () => PaperViewScreen.preload?.(),
  component: function PaperView() {
    const { id } = paperRoute.useParams();
    const [title, setTitle] = useState<string | null>(null);
    usePageTitle(title);
    // Keyed by the id: every visit of a paper starts read-only.
    return <PaperViewScreen key={id} paperId={id} onTitleChange={setTitle} />;
  },
});

const paperImportRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/papers/fast",
  loader: () => PaperImportScreen.preload?.(),
  component: PaperImportScreen,
});

const composerRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/papers/assemble",
  loader: () => ComposerScreen.preload?.(),
  component: ComposerScreen,
});

const categoriesRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/categories",
  loader: () => CategoriesScreen.preload?.(),
  component: CategoriesScreen,
});

const duplicatesRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/duplicates",
  loader: () => DuplicatesScreen.preload?.(),
  component: DuplicatesScreen,
});

const trashRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/trash",
  loader: () => TrashScreen.preload?.(),
  component: TrashScreen,
});

const inboxRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/proposals",
  loader: () => InboxScreen.preload?.(),
  component: InboxScreen,
});

const projectsRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/projects",
  loader: () => ProjectListScreen.preload?.(),
  component: ProjectListScreen,
});

const newProjectRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/projects/new",
  loader: () => NewProjectScreen.preload?.(),
  component: NewProjectScreen,
});

const projectRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/projects/$projectId",
  loader: () => ProjectScreen.preload?.(),
  component: function Project() {
    const { projectId } = projectRoute.useParams();
    return <ProjectScreen projectId={projectId} />;
  },
});

export type ChatSearch = {
  skill?: string;
  panel?: "skills" | "tools" | "files";
  project?: string;
  proposal?: string;
};

export function readChatSearch(search: Record<string, unknown>): ChatSearch {
  const out: ChatSearch = {};
  if (typeof search.skill === "string") out.skill = search.skill;
  if (search.panel === "skills" || search.panel === "tools" || search.panel === "files")
    out.panel = search.panel;
  if (typeof search.project === "string") out.project = search.project;
  if (typeof search.proposal === "string") out.proposal = search.proposal;
  return out;
}

const chatRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/chat",
  validateSearch: readChatSearch,
  loader: () => ChatScreen.preload?.(),
  component: ChatScreen,
});

const conversationRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/q/chat/$conversationId",
  validateSearch: readChatSearch,
  loader: () => ChatScreen.preload?.(),
  component: ChatScreen,
});

function redirectToChat(path: string, search: ChatSearch) {
  return createRoute({
    getParentRoute: () => authenticatedRoute,
    path,
    beforeLoad: () => {
      throw redirect({ to: "/q/chat", search });
    },
  });
}

const routeTree = rootRoute.addChildren([
  indexRoute,
  loginRoute,
  authenticatedRoute.addChildren([
    dashboardRoute,
    settingsRoute,
    questionsRoute,
    newQuestionRoute,
    questionRoute,
    papersRoute,
    paperRoute,
    paperImportRoute,
    composerRoute,
    categoriesRoute,
    duplicatesRoute,
    trashRoute,
    inboxRoute,
    projectsRoute,
    newProjectRoute,
    projectRoute,
    redirectToChat("/q/import", { skill: "format_questions" }),
    redirectToChat("/q/skills", { panel: "skills" }),
    redirectToChat("/q/tools", { panel: "tools" }),
    chatRoute,
    conversationRoute,
  ]),
]);

/**
 * Served over HTTP (browser mode, development) the address carries the route; inside the desktop
 * window (the embedded "varnel://app/index.html") the route lives in the fragment, so a reload never
 * asks the embedded file store for a path it does not hold.
 */
function historyForPage() {
  const protocol = globalThis.location?.protocol;
  return protocol === "http:" || protocol === "https:" ? createBrowserHistory() : createHashHistory();
}

export function createAppRouter(context: AppRouterContext) {
  return createRouter({
    routeTree,
    context,
    history: historyForPage(),
    defaultPreload: "intent",
    defaultPreloadStaleTime: 0,
    defaultErrorComponent: ErrorPage,
    defaultNotFoundComponent: NotFoundPage,
  });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createAppRouter>;
  }
}
