import { Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Input } from "@/components/ui/input";

/** Waits this long after the last key before the search text goes into the address. */
const SETTLE_MS = 300;

/** The stem search; the address holds its text, so a reset empties the box too. */
export function SearchBox({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  const [text, setText] = useState(value);
  const [shownValue, setShownValue] = useState(value);
  if (shownValue !== value) {
    setShownValue(value);
    setText(value);
  }
  const write = useRef(onChange);
  write.current = onChange;

  useEffect(() => {
    if (text === value) return;
    const timer = setTimeout(() => write.current(text), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [text, value]);

  return (
    <div className="relative w-full sm:w-64">
      <Search
        aria-hidden
        className="pointer-events-none absolute top-2 left-2.5 size-4 text-muted-foreground"
      />
      <Input
        type="search"
        value={text}
        onChange={(event) => setText(event.target.value)}
        placeholder="搜索题干内容..."
        aria-label="搜索题干内容"
        className="h-8 pl-8"
      />
    </div>
  );
}
