// The dashboard at "/dashboard": a greeting, the bank's counts and its latest questions and papers.
// It only reads, through the bank's shared query keys, so its numbers follow the other screens.

import { Link } from "@tanstack/react-router";
import { Plus } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { useCategories, usePapers, useQuestionList } from "@/lib/qapi/hooks";
import { useSessionState } from "@/lib/session";
import { BankOverviewChart } from "./bank-overview-chart";
import { type CardCount, OverviewCards } from "./overview-cards";
import { RecentPanel, RecentRow } from "./recent-panel";
import { dashboardTitle, paperRow, questionRow, RECENT_QUESTIONS_SEARCH, recentPapers } from "./summary";

function countOf(query: { isPending: boolean; isError: boolean }, value: number | undefined): CardCount {
  if (query.isPending) return { loading: true };
  return { loading: false, value: query.isError ? null : (value ?? null) };
}

export function DashboardPage() {
  const { user } = useSessionState();
  const questions = useQuestionList(RECENT_QUESTIONS_SEARCH);
  const papers = usePapers();
  const categories = useCategories();

  return (
    <div className="flex flex-col gap-6 pb-20">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">{dashboardTitle(user)}</h1>
          <p className="text-sm text-muted-foreground">这里是题库的当前概况，以及最近录入的题目和试卷。</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button asChild variant="outline">
            <Link to="/q/categories">分类管理</Link>
          </Button>
          <Button asChild variant="outline">
            <Link to="/q/papers">试卷管理</Link>
          </Button>
          <Button asChild>
            <Link to="/q/questions/new">
              <Plus aria-hidden />
              新建题目
            </Link>
          </Button>
        </div>
      </header>

      <OverviewCards
        questions={countOf(questions, questions.data?.total)}
        papers={{ loading: papers.isPending, failed: papers.isError, list: papers.data }}
        categories={countOf(categories, categories.data?.length)}
      />

      <BankOverviewChart ready={!questions.isPending && !papers.isPending && !categories.isPending} />

      <div className="grid gap-4 lg:grid-cols-2">
        <RecentPanel
          title="最近录入的题目"
          more={{ label: "全部题目", link: { to: "/q/questions" } }}
          loading={questions.isPending}
          failed={questions.isError}
          empty={{ message: "还没有题目", action: "新建第一道题目", link: { to: "/q/questions/new" } }}
        >
          {(questions.data?.data ?? []).map((question) => {
            const row = questionRow(question);
            return (
              <RecentRow
                key={row.id}
                link={{ to: "/q/questions/$id", params: { id: row.id } }}
                title={row.title}
                detail={row.detail}
                aside={<Badge variant="secondary">{row.typeLabel}</Badge>}
              />
            );
          })}
        </RecentPanel>
        <RecentPanel
          title="最近创建的试卷"
          more={{ label: "全部试卷", link: { to: "/q/papers" } }}
          loading={papers.isPending}
          failed={papers.isError}
          empty={{ message: "还没有试卷", action: "去创建试卷", link: { to: "/q/papers" } }}
        >
          {recentPapers(papers.data).map((paper) => {
            const row = paperRow(paper);
            return (
              <RecentRow
                key={row.id}
                link={{ to: "/q/papers/$id", params: { id: row.id } }}
                title={row.title}
                detail={row.detail}
                aside={<Badge variant={row.published ? "green" : "outline"}>{row.statusLabel}</Badge>}
              />
            );
          })}
        </RecentPanel>
      </div>
    </div>
  );
}
