import { cn } from "@/components/ui/cn";

/** The product mark: an open book of questions. */
export function Logo({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 32 32" aria-hidden="true" className={cn("size-8 shrink-0", className)}>
      <rect width="32" height="32" rx="8" className="fill-primary" />
      <path
        d="M8 10.5c2.8-1 5.5-.8 8 1 2.5-1.8 5.2-2 8-1v12c-2.8-1-5.5-.8-8 1-2.5-1.8-5.2-2-8-1z"
        className="fill-none stroke-primary-foreground"
        strokeWidth="1.8"
        strokeLinejoin="round"
      />
      <path d="M16 11.5v12" className="stroke-primary-foreground" strokeWidth="1.8" />
    </svg>
  );
}
