// The cart's "试卷分析": the analysis panel of the paper the cart would make, in a wide panel.
import { X } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { lazy, Suspense, useMemo } from "react";
import { Button } from "@/components/ui/button";
import { DialogDescription, DialogTitle } from "@/components/ui/dialog";
import type { AnalysisSource } from "../analysis/analysis-panel";
import type { Cart } from "./cart";

// Imported here and in the paper view each on its own: a module both share would become a chunk
// that the main script has to list.
const AnalysisPanel = lazy(() => import("../analysis/analysis-panel"));

function CartAnalysis({ cart, title }: { cart: Cart; title: string }) {
  const source = useMemo((): AnalysisSource => ({ kind: "cart", cart, title }), [cart, title]);
  return (
    <Suspense fallback={<p className="p-6 text-sm text-muted-foreground">正在加载试卷分析…</p>}>
      <AnalysisPanel source={source} />
    </Suspense>
  );
}

export type CartAnalysisDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cart: Cart;
  /** Names the exported files: the paper name typed so far, else "购物车". */
  title: string;
};

export function CartAnalysisDialog({ open, onOpenChange, cart, title }: CartAnalysisDialogProps) {
  return (
    <DialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <DialogPrimitive.Content className="fixed inset-y-0 right-0 z-50 flex w-full max-w-5xl flex-col gap-4 overflow-y-auto border-l border-border bg-background p-6 shadow-lg">
          <div className="flex items-start justify-between gap-2">
            <div className="flex flex-col gap-1">
              <DialogTitle>购物车的试卷分析</DialogTitle>
              <DialogDescription>
                按购物车里的 {cart.length}{" "}
                道题统计；题目还没有分值，生成试卷并设置分值后可在试卷里查看按分值的分析。
              </DialogDescription>
            </div>
            <DialogPrimitive.Close asChild>
              <Button variant="ghost" size="icon-sm" aria-label="关闭">
                <X aria-hidden />
              </Button>
            </DialogPrimitive.Close>
          </div>
          {open && <CartAnalysis cart={cart} title={title.trim() || "购物车"} />}
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
