// The cart as the left column's summary card and as the panel that slides in from the right.
import { X } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { LazyContentViewer } from "@/components/rich-text/lazy";
import { Button } from "@/components/ui/button";
import { DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Tooltip } from "@/components/ui/tooltip";
import { type Cart, cartLineTitle, cartSummary } from "./cart";
import { QuestionBadges } from "./question-badges";

function RemoveButton({ onClick }: { onClick: () => void }) {
  return (
    <Tooltip content="移出购物车">
      <Button variant="ghost" size="icon-sm" aria-label="从购物车移除" onClick={onClick}>
        <X aria-hidden />
      </Button>
    </Tooltip>
  );
}

export type CartSummaryCardProps = {
  cart: Cart;
  onOpenPanel: () => void;
  onRemove: (id: string) => void;
  onCreate: () => void;
};

export function CartSummaryCard({ cart, onOpenPanel, onRemove, onCreate }: CartSummaryCardProps) {
  const { shown, more } = cartSummary(cart);
  return (
    <section
      aria-labelledby="composer-cart"
      className="flex flex-col gap-3 rounded-lg border border-border p-4"
    >
      <header className="flex items-center justify-between gap-2">
        <h2 id="composer-cart" className="font-semibold">
          购物车 <span className="font-normal text-muted-foreground">{cart.length}</span>
        </h2>
        {cart.length > 0 && (
          <Button variant="link" size="sm" className="h-auto px-0" onClick={onOpenPanel}>
            查看
          </Button>
        )}
      </header>
      {cart.length === 0 ? (
        <p className="text-sm text-muted-foreground">从右侧题目点「加入」，这里会按顺序显示。</p>
      ) : (
        <ol className="flex flex-col gap-1 text-sm">
          {shown.map((question, index) => (
            <li key={question.id} className="flex items-center gap-2">
              <span className="w-5 shrink-0 text-right text-muted-foreground">{index + 1}.</span>
              <span className="min-w-0 flex-1 truncate">{cartLineTitle(question)}</span>
              <RemoveButton onClick={() => onRemove(question.id)} />
            </li>
          ))}
        </ol>
      )}
      {more > 0 && <p className="text-xs text-muted-foreground">还有 {more} 道，点「查看」看全部</p>}
      <Button disabled={cart.length === 0} onClick={onCreate}>
        生成试卷（{cart.length}）
      </Button>
    </section>
  );
}

export type CartPanelProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cart: Cart;
  onRemove: (id: string) => void;
  onEmpty: () => void;
  onCreate: () => void;
};

export function CartPanel({ open, onOpenChange, cart, onRemove, onEmpty, onCreate }: CartPanelProps) {
  return (
    <DialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <DialogPrimitive.Content className="fixed inset-y-0 right-0 z-50 flex w-full max-w-md flex-col gap-4 border-l border-border bg-background p-6 shadow-lg">
          <div className="flex items-start justify-between gap-2">
            <div className="flex flex-col gap-1">
              <DialogTitle>
                购物车 <span className="font-normal text-muted-foreground">{cart.length}</span>
              </DialogTitle>
              <DialogDescription>
                题目按加入顺序排列，生成后就是试卷中的题目顺序。可以逐题移出。
              </DialogDescription>
            </div>
            <DialogPrimitive.Close asChild>
              <Button variant="ghost" size="icon-sm" aria-label="关闭">
                <X aria-hidden />
              </Button>
            </DialogPrimitive.Close>
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto">
            {cart.length === 0 ? (
              <p className="text-sm text-muted-foreground">购物车是空的。从左侧筛选题目，点「加入」。</p>
            ) : (
              <ol className="flex flex-col divide-y divide-border">
                {cart.map((question, index) => (
                  <li key={question.id} className="flex items-start gap-2 py-3">
                    <span className="w-6 shrink-0 pt-0.5 text-right text-sm text-muted-foreground">
                      {index + 1}.
                    </span>
                    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
                      <LazyContentViewer doc={question.title} className="line-clamp-2" />
                      <QuestionBadges question={question} />
                    </div>
                    <RemoveButton onClick={() => onRemove(question.id)} />
                  </li>
                ))}
              </ol>
            )}
          </div>
          <footer className="flex flex-col gap-2 border-t border-border pt-4">
            <div className="flex justify-end gap-2">
              {cart.length > 0 && (
                <Button variant="outline" onClick={onEmpty}>
                  清空购物车
                </Button>
              )}
              <Button disabled={cart.length === 0} onClick={onCreate}>
                生成试卷（{cart.length}）
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">生成后可在试卷详情里调整题块、顺序与分值。</p>
          </footer>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
