// "统一分值": one score for every item of a section, asked in a small popover beside the header.
import { Equal } from "lucide-react";
import { useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { scoreToSend } from "./field-commits";

export function UniformScore(props: {
  position: number;
  count: number;
  /** Resolves with a value once every item has the score, undefined when it failed. */
  onApply: (score: number) => Promise<unknown>;
}) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const fieldId = useId();
  const score = scoreToSend(text);
  const usable = score !== null && score >= 0;
  const apply = async () => {
    if (!usable || busy) return;
    setBusy(true);
    const done = await props.onApply(score);
    setBusy(false);
    if (done !== undefined) {
      setOpen(false);
      setText("");
    }
  };
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" aria-label={`统一分值：第 ${props.position} 个题块`}>
          <Equal aria-hidden />
          统一分值
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex flex-col gap-2">
        <label htmlFor={fieldId} className="text-sm font-medium">
          本题块 {props.count} 道题，每题分值
        </label>
        <form
          className="flex gap-2"
          onSubmit={(event) => {
            event.preventDefault();
            void apply();
          }}
        >
          <Input
            id={fieldId}
            type="number"
            min={0}
            inputMode="numeric"
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
          <Button type="submit" size="sm" className="h-9" disabled={!usable || busy}>
            应用
          </Button>
        </form>
      </PopoverContent>
    </Popover>
  );
}
