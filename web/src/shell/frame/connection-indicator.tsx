import { Link } from "@tanstack/react-router";
import { cn } from "@/components/ui/cn";
import { useSessionState } from "@/lib/session";

export function ConnectionIndicator({ expanded }: { expanded: boolean }) {
  const { error } = useSessionState();
  const failing = error !== null;
  const text = failing ? "服务器连接异常" : "服务器已连接";
  return (
    <Link
      to="/settings"
      aria-label={`${text}，打开设置`}
      title={expanded ? undefined : text}
      className={cn(
        "flex items-center gap-2 rounded-md px-2 py-1 text-xs hover:bg-muted",
        !expanded && "justify-center",
      )}
    >
      <span className={cn("size-2 shrink-0 rounded-full", failing ? "bg-red-500" : "bg-green-500")} />
      {expanded && (
        <span className={failing ? "text-red-600 dark:text-red-400" : "text-muted-foreground"}>{text}</span>
      )}
    </Link>
  );
}
