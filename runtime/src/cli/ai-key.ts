// `pnpm ai:key set <provider>` / `clear <provider>` / `list`: manages provider keys from a
// terminal. The key is read without echo (or from piped standard input) and stored exactly
// like the settings screen stores it.
import { clearProviderCredential, listProviders, setCredential } from "../methods/providers";
import { RuntimeError } from "../protocol/errors";

const say = (text: string) => process.stderr.write(`${text}\n`);

/** Reads one line from a terminal without echoing it, or the first line of piped input. */
export function readSecret(prompt: string): Promise<string> {
  const input = process.stdin;
  if (!input.isTTY) {
    return new Promise((resolve, reject) => {
      let text = "";
      input.setEncoding("utf8");
      input.on("data", (chunk: string) => {
        text += chunk;
      });
      input.on("end", () => resolve(text.split(/\r?\n/)[0] ?? ""));
      input.on("error", reject);
    });
  }
  process.stderr.write(prompt);
  return new Promise((resolve, reject) => {
    let text = "";
    input.setRawMode(true);
    input.setEncoding("utf8");
    input.resume();
    const finish = (result: string | Error) => {
      input.setRawMode(false);
      input.pause();
      input.removeListener("data", onData);
      process.stderr.write("\n");
      if (result instanceof Error) reject(result);
      else resolve(result);
    };
    const onData = (chunk: string) => {
      for (const char of chunk) {
        if (char === "\r" || char === "\n") return finish(text);
        if (char === "\u0003") return finish(new Error("已取消"));
        if (char === "\u007f" || char === "\b") text = text.slice(0, -1);
        else if (char >= " ") text += char;
      }
    };
    input.on("data", onData);
  });
}

export async function runKeyCommand(args: string[]): Promise<number> {
  const [action, provider] = args;
  try {
    if (action === "list") {
      const { providers } = await listProviders();
      for (const entry of providers)
        say(`${entry.id}\t${entry.configured ? "已配置" : "未配置"}\t${entry.name}`);
      return 0;
    }
    if ((action === "set" || action === "clear") && provider) {
      if (action === "clear") {
        const { cleared } = await clearProviderCredential({ provider });
        say(cleared ? `已删除 ${provider} 的凭据。` : `${provider} 本来就没有保存凭据。`);
        return 0;
      }
      const key = await readSecret(`请输入 ${provider} 的 API key（输入不会显示）：`);
      if (key.trim() === "") {
        say("没有输入 API key，未作修改。");
        return 1;
      }
      const { available } = await setCredential({ provider, apiKey: key });
      say(`已保存 ${provider} 的 API key，现在可用 ${available.length} 个模型。`);
      return 0;
    }
    say("用法：pnpm ai:key set <provider> | clear <provider> | list");
    return 2;
  } catch (error) {
    say(error instanceof RuntimeError ? error.message : String(error));
    return 1;
  }
}
