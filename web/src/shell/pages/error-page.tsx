import { type ErrorComponentProps, useRouter } from "@tanstack/react-router";
import { Button } from "@/components/ui/button";

export function errorDetails(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}\n\n${error.stack ?? ""}`;
  return `Error: ${String(error)}\n\n`;
}

export function ErrorPage({ error, reset }: ErrorComponentProps) {
  const router = useRouter();
  const message = error instanceof Error ? error.message : String(error);
  const details = errorDetails(error);
  return (
    <div className="mx-auto flex max-w-2xl flex-col gap-4 p-8">
      <h1 className="text-xl font-semibold">页面加载失败</h1>
      <p className="text-sm text-destructive">{message}</p>
      <details className="rounded-md border border-border p-3 text-sm">
        <summary className="cursor-pointer">查看错误详情</summary>
        <pre className="mt-2 overflow-auto text-xs whitespace-pre-wrap">{details}</pre>
      </details>
      <div className="flex gap-2">
        <Button
          variant="outline"
          onClick={() => {
            void navigator.clipboard?.writeText(details).catch(() => undefined);
          }}
        >
          复制错误详情
        </Button>
        <Button
          onClick={() => {
            reset();
            void router.invalidate();
          }}
        >
          重试
        </Button>
        <Button variant="outline" onClick={() => window.location.reload()}>
          重新加载
        </Button>
      </div>
    </div>
  );
}
