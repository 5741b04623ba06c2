// The host's open dialog asked for one existing folder: the chosen path, or null when cancelled.
import { invokeHost } from "@/lib/ai";

export async function pickFolder(title = "选择项目文件夹"): Promise<string | null> {
  const answer = await invokeHost("dialog_open", {
    directory: true,
    multiple: false,
    canCreateDirectories: false,
    title,
  });
  if (Array.isArray(answer)) return typeof answer[0] === "string" ? answer[0] : null;
  return typeof answer === "string" && answer !== "" ? answer : null;
}
