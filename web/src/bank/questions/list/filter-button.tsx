import { Check, PlusCircle } from "lucide-react";
import { useId, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { type FilterDefinition, filterButtonLabels, optionMatches } from "./filter-options";

/** One toolbar filter: a button with the chosen values and a searchable list that toggles them. */
export function FilterButton({
  definition,
  selected,
  onChange,
}: {
  definition: FilterDefinition;
  selected: readonly string[];
  onChange: (values: string[]) => void;
}) {
  const [query, setQuery] = useState("");
  const listId = useId();
  const chosen = new Set(selected);
  const visible = definition.options.filter((option) => optionMatches(option, query));
  const toggle = (value: string) =>
    onChange(chosen.has(value) ? selected.filter((v) => v !== value) : [...selected, value]);

  return (
    <Popover onOpenChange={(open) => !open && setQuery("")}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" className="h-8 border-dashed">
          <PlusCircle aria-hidden />
          {definition.title}
          {selected.length > 0 && (
            <>
              <span aria-hidden className="mx-0.5 h-4 w-px bg-border" />
              <Badge variant="secondary" className="rounded-sm px-1 font-normal lg:hidden">
                {selected.length}
              </Badge>
              <span className="hidden gap-1 lg:flex">
                {filterButtonLabels(definition, selected).map((label) => (
                  <Badge key={label} variant="secondary" className="rounded-sm px-1 font-normal">
                    {label}
                  </Badge>
                ))}
              </span>
            </>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-60 p-0">
        <input
          type="search"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          placeholder={definition.title}
          aria-label={definition.title}
          aria-controls={listId}
          className="h-9 w-full border-b border-border bg-transparent px-3 text-sm outline-none"
        />
        <fieldset id={listId} className="max-h-72 overflow-y-auto p-1">
          <legend className="sr-only">{definition.title}</legend>
          {visible.length === 0 && <p className="py-6 text-center text-sm">未找到结果。</p>}
          {visible.map((option) => (
            <label
              key={option.value}
              className="flex w-full cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm whitespace-pre hover:bg-muted has-focus-visible:bg-muted"
            >
              <input
                type="checkbox"
                checked={chosen.has(option.value)}
                onChange={() => toggle(option.value)}
                className="peer sr-only"
              />
              <span
                aria-hidden
                className="flex size-4 items-center justify-center rounded-sm border border-primary opacity-50 peer-checked:bg-primary peer-checked:text-primary-foreground peer-checked:opacity-100 [&_svg]:invisible peer-checked:[&_svg]:visible"
              >
                <Check className="size-3" />
              </span>
              {option.label}
            </label>
          ))}
          {selected.length > 0 && (
            <>
              <div className="-mx-1 my-1 h-px bg-border" />
              <button
                type="button"
                onClick={() => onChange([])}
                className="w-full rounded-sm px-2 py-1.5 text-center text-sm hover:bg-muted focus-visible:bg-muted focus-visible:outline-none"
              >
                清除过滤器
              </button>
            </>
          )}
        </fieldset>
      </PopoverContent>
    </Popover>
  );
}
