import type { ComponentProps } from "react";
import { cn } from "./cn";

const tones = {
  info: "border-sky-300 bg-sky-50 text-sky-900 dark:border-sky-800 dark:bg-sky-950 dark:text-sky-100",
  warning:
    "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100",
  error: "border-red-300 bg-red-50 text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-100",
} as const;

export function Alert({
  className,
  tone = "info",
  ...props
}: ComponentProps<"div"> & { tone?: keyof typeof tones }) {
  return (
    <div
      role={tone === "info" ? "status" : "alert"}
      className={cn("flex items-start gap-3 rounded-md border px-4 py-3 text-sm", tones[tone], className)}
      {...props}
    />
  );
}
