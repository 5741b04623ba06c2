// A copy control that reads "已复制" for 1.2 seconds after copying.
import { useEffect, useState } from "react";
import { cn } from "@/components/ui/cn";

export function CopyButton({ text, label, className }: { text: string; label?: string; className?: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1200);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      aria-label={label}
      className={cn("rounded px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-muted", className)}
      onClick={() => {
        navigator.clipboard
          ?.writeText(text)
          .then(() => setCopied(true))
          .catch(() => undefined);
      }}
    >
      {copied ? "已复制" : "复制"}
    </button>
  );
}
