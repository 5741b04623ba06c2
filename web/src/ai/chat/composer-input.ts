// The chat composer's rules: where the slash menu is anchored, which entries it offers, and what a
// submit does with the box's text and the staged files. Pure; the composer view renders the answers.
import type { Capability, StagedFile } from "@/lib/ai";

export type SlashEntry =
  | { kind: "new-chat"; name: string; description: string; section: "应用"; keywords: readonly string[] }
  | {
      kind: "skill";
      name: string;
      description: string;
      section: "技能";
      keywords: readonly string[];
      capability: Capability;
    };

export const NEW_CHAT_ENTRY: SlashEntry = {
  kind: "new-chat",
  name: "新对话",
  description: "开始一段新的对话（技能结果会保留）",
  section: "应用",
  keywords: ["new", "chat", "clear"],
};

export function skillKeywords(capability: Capability): string[] {
  return [capability.id, capability.id.replaceAll("_", "-")];
}

/** The index of the "/" the menu hangs on: the text's last "/" when it starts the text or follows whitespace. */
export function slashAnchor(text: string): number | null {
  const index = text.lastIndexOf("/");
  if (index < 0) return null;
  return index === 0 || /\s/.test(text[index - 1] ?? "") ? index : null;
}

/** The menu's entries for the text, or null when no menu shows. */
export function slashEntries(
  text: string,
  capabilities: readonly Capability[],
  state: { skillSelected: boolean; dismissed: boolean },
): SlashEntry[] | null {
  if (state.skillSelected || state.dismissed) return null;
  const anchor = slashAnchor(text);
  if (anchor === null) return null;
  const after = text.slice(anchor + 1);
  if (/\s/.test(after)) return null;
  const skills: SlashEntry[] = capabilities.map((capability) => ({
    kind: "skill",
    name: capability.title,
    description: capability.description,
    section: "技能",
    keywords: skillKeywords(capability),
    capability,
  }));
  const entries = anchor === 0 ? [NEW_CHAT_ENTRY, ...skills] : skills;
  const query = after.trim().toLowerCase();
  return entries.filter((entry) => {
    const title = entry.kind === "skill" ? entry.capability.title : "";
    return [entry.name, title, ...entry.keywords].join(" ").toLowerCase().includes(query);
  });
}

/** The skill input when a capability is chosen from the menu: the text before the "/", trimmed. */
export function textBeforeSlash(text: string): string {
  const anchor = slashAnchor(text);
  return (anchor === null ? text : text.slice(0, anchor)).trim();
}

export type SubmitAction =
  | { kind: "nothing" }
  | { kind: "hide-menu" }
  | { kind: "select-skill"; capability: Capability }
  | { kind: "send"; message: string };

export function stagedFilesBlock(files: readonly StagedFile[]): string {
  return `\n\n[待读取文件]\n${files.map((file) => `- ${file.path}`).join("\n")}\n请先用 read 读取这些文件，再回答。`;
}

export function submitAction(
  text: string,
  staged: readonly StagedFile[],
  capabilities: readonly Capability[],
): SubmitAction {
  const trimmed = text.trim();
  if (trimmed === "" && staged.length === 0) return { kind: "nothing" };
  if (staged.length === 0) {
    if (trimmed === "/") return { kind: "hide-menu" };
    const bare = trimmed.startsWith("/") ? trimmed.slice(1) : trimmed;
    const skill = capabilities.find(
      (capability) => trimmed === `/${capability.title}` || skillKeywords(capability).includes(bare),
    );
    if (skill) return { kind: "select-skill", capability: skill };
    return { kind: "send", message: trimmed };
  }
  return { kind: "send", message: `${trimmed}${stagedFilesBlock(staged)}`.trim() };
}

/** Moves the highlight by one, wrapping at both ends. */
export function moveHighlight(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (current + step + count) % count;
}
