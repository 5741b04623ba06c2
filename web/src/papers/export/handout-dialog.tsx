// The choice before the equation export: the students' copy, the teacher's copy or the answer sheet,
// the name line and the answering space. The choices are remembered for the next export.
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import {
  type HandoutOptions,
  type HandoutVersion,
  handoutOptionsFrom,
  loadHandoutOptions,
  MAX_LINES_PER_TEN_POINTS,
  saveHandoutOptions,
} from "./handout-settings";

const VERSIONS: { version: HandoutVersion; label: string; hint: string }[] = [
  { version: "student", label: "学生版", hint: "不含答案，供学生作答" },
  { version: "teacher", label: "教师版", hint: "题目之后附参考答案与解析" },
  { version: "answers", label: "答案卷", hint: "只含参考答案与解析" },
];

const storage = () => (typeof localStorage === "undefined" ? undefined : localStorage);

export function HandoutDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onExport: (options: HandoutOptions) => void;
}) {
  const [options, setOptions] = useState<HandoutOptions>(() => loadHandoutOptions(storage()));
  // The space is typed as text, so a field emptied on the way to another number stays empty.
  const [lines, setLines] = useState(String(options.linesPerTenPoints));
  useEffect(() => {
    if (!props.open) return;
    const stored = loadHandoutOptions(storage());
    setOptions(stored);
    setLines(String(stored.linesPerTenPoints));
  }, [props.open]);

  const chosen = handoutOptionsFrom({
    ...options,
    linesPerTenPoints: lines.trim() === "" ? "" : Number(lines),
  });
  const linesValid = chosen.linesPerTenPoints === Number(lines) && lines.trim() !== "";

  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent>
        <DialogTitle>导出 Word（含公式与图片）</DialogTitle>
        <DialogDescription>选择要导出的版本和版式。</DialogDescription>
        <form
          className="flex flex-col gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            if (!linesValid) return;
            saveHandoutOptions(storage(), chosen);
            props.onExport(chosen);
          }}
        >
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 text-sm font-medium">版本</legend>
            {VERSIONS.map(({ version, label, hint }) => (
              <label key={version} className="flex items-center gap-2 text-sm">
                <input
                  type="radio"
                  name="handout-version"
                  value={version}
                  checked={options.version === version}
                  onChange={() => setOptions({ ...options, version })}
                  className="size-4 accent-primary"
                />
                <span className="font-medium">{label}</span>
                <span className="text-muted-foreground">{hint}</span>
              </label>
            ))}
          </fieldset>
          <div className="flex items-center gap-2">
            <Checkbox
              id="handout-name-line"
              checked={options.nameLine}
              disabled={options.version === "answers"}
              onCheckedChange={(checked) => setOptions({ ...options, nameLine: checked === true })}
            />
            <Label htmlFor="handout-name-line">标题下加“姓名、班级、学号”栏</Label>
          </div>
          <div className="flex flex-col gap-1">
            <div className="flex items-center gap-2 text-sm">
              <Label htmlFor="handout-lines">解答题作答空间：每 10 分留出的空行</Label>
              <Input
                id="handout-lines"
                type="number"
                inputMode="numeric"
                min={0}
                max={MAX_LINES_PER_TEN_POINTS}
                step={1}
                className="w-20"
                disabled={options.version !== "student"}
                aria-invalid={!linesValid}
                aria-describedby="handout-lines-hint"
                value={lines}
                onChange={(event) => setLines(event.target.value)}
              />
            </div>
            <p
              id="handout-lines-hint"
              className={linesValid ? "text-xs text-muted-foreground" : "text-xs text-destructive"}
            >
              {linesValid
                ? "仅用于学生版；填 0 不留空行"
                : `请填写 0 到 ${MAX_LINES_PER_TEN_POINTS} 之间的整数`}
            </p>
          </div>
          <div className="flex justify-end gap-2">
            <DialogClose asChild>
              <Button type="button" variant="outline">
                取消
              </Button>
            </DialogClose>
            <Button type="submit" disabled={!linesValid}>
              导出
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
