// One drop-down choice for every screen, on Radix Select: keyboard (arrows, typing ahead, Enter, Escape)
// and screen readers (a named combobox over a listbox) come with it. A caller's "" is its "no filter"
// or "none" choice; Radix refuses "" as an item value, so it travels inside as one sentinel.
import { Check, ChevronDown } from "lucide-react";
import { Select as SelectPrimitive } from "radix-ui";
import { cn } from "./cn";

export type SelectOption = { value: string; label: string; disabled?: boolean };

type SelectProps = {
  value: string;
  onValueChange: (value: string) => void;
  options: readonly SelectOption[];
  /** Shown while `value` names no option (for example "" with no "" option). */
  placeholder?: string;
  /** With a `<label htmlFor>`; otherwise give `aria-label`. */
  id?: string;
  "aria-label"?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
  disabled?: boolean;
  size?: "default" | "sm";
  className?: string;
};

/** The value "" travels as this inside the primitive; callers never see it. */
const EMPTY_VALUE = "\u2205";

const toItem = (value: string) => (value === "" ? EMPTY_VALUE : value);
const fromItem = (value: string) => (value === EMPTY_VALUE ? "" : value);

export function Select({
  value,
  onValueChange,
  options,
  placeholder,
  size = "default",
  className,
  disabled,
  ...trigger
}: SelectProps) {
  const known = options.some((option) => option.value === value);
  // The open list is named as its trigger is, so a screen reader announces what is being chosen.
  const listName = trigger["aria-label"]
    ? { "aria-label": trigger["aria-label"] }
    : trigger.id
      ? { "aria-labelledby": trigger.id }
      : {};
  return (
    <SelectPrimitive.Root
      value={known ? toItem(value) : ""}
      onValueChange={(next) => onValueChange(fromItem(next))}
      {...(disabled ? { disabled } : {})}
    >
      <SelectPrimitive.Trigger
        {...trigger}
        data-value={known ? value : ""}
        className={cn(
          "flex min-w-0 items-center justify-between gap-2 rounded-md border border-input bg-background text-left text-sm shadow-xs",
          "focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
          "disabled:cursor-not-allowed disabled:opacity-50 data-placeholder:text-muted-foreground",
          size === "sm" ? "h-8 px-2" : "h-9 px-3",
          className,
        )}
      >
        <span className="truncate">
          <SelectPrimitive.Value placeholder={placeholder} />
        </span>
        <SelectPrimitive.Icon asChild>
          <ChevronDown aria-hidden className="size-4 shrink-0 opacity-60" />
        </SelectPrimitive.Icon>
      </SelectPrimitive.Trigger>
      <SelectPrimitive.Portal>
        <SelectPrimitive.Content
          position="popper"
          sideOffset={4}
          {...listName}
          className={cn(
            "z-50 max-h-(--radix-select-content-available-height) min-w-(--radix-select-trigger-width) overflow-hidden",
            "rounded-md border border-border bg-popover text-foreground shadow-md",
          )}
        >
          <SelectPrimitive.Viewport className="p-1">
            {options.map((option) => (
              <SelectPrimitive.Item
                key={option.value}
                value={toItem(option.value)}
                data-value={option.value}
                {...(option.disabled ? { disabled: true } : {})}
                className={cn(
                  "relative flex cursor-default items-center rounded-sm py-1.5 pr-8 pl-2 text-sm outline-none select-none",
                  "data-disabled:opacity-50 data-highlighted:bg-muted",
                )}
              >
                <SelectPrimitive.ItemText>{option.label}</SelectPrimitive.ItemText>
                <SelectPrimitive.ItemIndicator className="absolute right-2 flex items-center">
                  <Check aria-hidden className="size-4" />
                </SelectPrimitive.ItemIndicator>
              </SelectPrimitive.Item>
            ))}
          </SelectPrimitive.Viewport>
        </SelectPrimitive.Content>
      </SelectPrimitive.Portal>
    </SelectPrimitive.Root>
  );
}
