// An icon drawn in a table row as a mask (see rows.css), not as SVG elements of its own.
import { cn } from "@/components/ui/cn";
import "./rows.css";

export function RowIcon({ shape, className }: { shape: "folder" | "pencil" | "trash"; className?: string }) {
  return <span aria-hidden className={cn("row-icon", `row-icon-${shape}`, className)} />;
}
