// The composer at "/q/papers/assemble": filter the bank, collect questions in a cart, create one paper
// from it. The cart and the filters live only while the screen is shown.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { ChartColumn, ShoppingCart } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/qapi/action";
import { useCategories } from "@/lib/qapi/hooks";
import { useQApi } from "@/lib/qapi/provider";
import { bankKeys, invalidateBankKeys } from "@/lib/qapi/query-keys";
import type { Category } from "@/lib/records";
import { type Cart, removeFromCart, toggleInCart } from "./cart";
import { CartAnalysisDialog } from "./cart-analysis-dialog";
import { CartPanel, CartSummaryCard } from "./cart-views";
import {
  composerListRequest,
  composerPageCount,
  composerQueryKey,
  editFilters,
  type FilterEdit,
  INITIAL_FILTERS,
  isFilterActive,
} from "./composer-filters";
import { CreateDialog } from "./create-dialog";
import { createPaperFromCart, formOnOpen, INITIAL_FORM, outcomeToast } from "./create-paper";
import { FiltersCard } from "./filters-card";
import { QuestionListCard } from "./question-list-card";

const NO_CATEGORIES: Category[] = [];

export function ComposerPage() {
  const qApi = useQApi();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const categories = useCategories();
  const [filters, setFilters] = useState(INITIAL_FILTERS);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [cart, setCart] = useState<Cart>([]);
  const [panelOpen, setPanelOpen] = useState(false);
  const [analysisOpen, setAnalysisOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState(INITIAL_FORM);
  const [creating, setCreating] = useState(false);

  const list = useQuery({
    queryKey: composerQueryKey(filters),
    queryFn: async () => {
      const page = await qApi.listQuestions(composerListRequest(filters));
      if (!page) throw new Error("获取题目失败");
      return page;
    },
  });
  const pages = composerPageCount(list.data?.total ?? 0);
  const edit = (change: FilterEdit) => setFilters((previous) => editFilters(previous, change));

  const openCreate = () => {
    setPanelOpen(false);
    setForm(formOnOpen);
    setDialogOpen(true);
  };

  const create = async () => {
    setCreating(true);
    const outcome = await createPaperFromCart(
      qApi,
      form,
      cart.map((q) => q.id),
    );
    setCreating(false);
    if (outcome.kind !== "failed")
      await invalidateBankKeys(queryClient, bankKeys.papers(), bankKeys.paper(outcome.paperId));
    const report = outcomeToast(outcome);
    if (report.tone === "success") toast.success(report.text);
    else toast.error(report.text);
    // A paper that exists is never left unannounced: the user lands in it, also after a partial add.
    if (outcome.kind === "failed") return;
    setCart([]);
    setDialogOpen(false);
    await navigate({ to: "/q/papers/$id", params: { id: outcome.paperId } });
  };

  return (
    <div className="flex flex-col gap-4 pb-10">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold">组卷</h1>
          <p className="text-sm text-muted-foreground">
            像购物车一样挑题：左侧筛选，题目加入购物车，最后一次性生成试卷。
          </p>
        </div>
        <div className="flex items-center gap-2">
          <Button
            variant="outline"
            aria-label={`打开购物车，已选 ${cart.length} 题`}
            onClick={() => setPanelOpen(true)}
          >
            <ShoppingCart aria-hidden />
            <span>{cart.length}</span>
          </Button>
          <Button variant="outline" onClick={() => setAnalysisOpen(true)}>
            <ChartColumn aria-hidden />
            试卷分析
          </Button>
          <Button variant="outline" asChild>
            <Link to="/q/papers">返回试卷</Link>
          </Button>
        </div>
      </header>
      <div className="grid gap-4 lg:grid-cols-[18rem_minmax(0,1fr)]">
        <aside className="flex flex-col gap-4 self-start lg:sticky lg:top-4">
          <FiltersCard
            filters={filters}
            onEdit={edit}
            categories={categories.data ?? NO_CATEGORIES}
            categoriesNote={
              categories.isPending
                ? "加载中..."
                : categories.isError
                  ? errorText(categories.error, "获取分类数据失败")
                  : undefined
            }
            collapsed={collapsed}
            onCollapsedChange={setCollapsed}
          />
          <CartSummaryCard
            cart={cart}
            onOpenPanel={() => setPanelOpen(true)}
            onRemove={(id) => setCart((previous) => removeFromCart(previous, id))}
            onCreate={openCreate}
          />
        </aside>
        <QuestionListCard
          list={list}
          page={filters.page}
          pages={pages}
          cart={cart}
          filtered={isFilterActive(filters)}
          onToggle={(question) => setCart((previous) => toggleInCart(previous, question))}
          onPage={(page) => edit({ kind: "page", page })}
          onClearFilters={() => edit({ kind: "clear" })}
        />
      </div>
      <CartPanel
        open={panelOpen}
        onOpenChange={setPanelOpen}
        cart={cart}
        onRemove={(id) => setCart((previous) => removeFromCart(previous, id))}
        onEmpty={() => setCart([])}
        onCreate={openCreate}
      />
      <CartAnalysisDialog open={analysisOpen} onOpenChange={setAnalysisOpen} cart={cart} title={form.name} />
      <CreateDialog
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        form={form}
        onFormChange={setForm}
        cartSize={cart.length}
        creating={creating}
        onCreate={() => void create()}
      />
    </div>
  );
}

export default ComposerPage;
