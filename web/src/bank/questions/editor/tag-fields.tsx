// The folded tag section: one text per tag kind, several tags separated by commas.
import { ChevronDown } from "lucide-react";
import { useId } from "react";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { TAG_KIND_LABELS, TAG_KINDS } from "@/lib/records";
import type { TagTexts } from "./tag-texts";

type TagFieldsProps = { texts: TagTexts; onChange: (texts: TagTexts) => void };

export function TagFields({ texts, onChange }: TagFieldsProps) {
  const id = useId();
  return (
    <details className="group rounded-lg border border-border p-3">
      <summary className="flex cursor-pointer list-none items-center justify-between gap-2 rounded-sm text-sm font-medium focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none">
        标签（知识点 / 来源 / 年份 / 考试类型，逗号分隔可多个）
        <ChevronDown aria-hidden className="size-4 transition-transform group-open:rotate-180" />
      </summary>
      <div className="mt-3 grid gap-3 sm:grid-cols-2">
        {TAG_KINDS.map((kind) => (
          <div key={kind} className="flex flex-col gap-2">
            <Label htmlFor={`${id}-${kind}`}>{TAG_KIND_LABELS[kind]}</Label>
            <Input
              id={`${id}-${kind}`}
              value={texts[kind]}
              placeholder={kind === "year" ? "2024" : "用，分隔"}
              onChange={(event) => onChange({ ...texts, [kind]: event.target.value })}
            />
          </div>
        ))}
      </div>
    </details>
  );
}
