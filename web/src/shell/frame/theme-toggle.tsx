import { Moon, Sun } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { themeToggleTooltip } from "../theme/theme";
import { useTheme } from "../theme/theme-service";

export function ThemeToggle() {
  const { mode, resolved, cycle } = useTheme();
  const tooltip = themeToggleTooltip(mode, resolved);
  return (
    <Tooltip content={tooltip}>
      <Button variant="ghost" size="icon" aria-label="切换主题" data-theme-mode={mode} onClick={cycle}>
        {resolved === "dark" ? <Moon /> : <Sun />}
      </Button>
    </Tooltip>
  );
}
