// The sign-in page.
import { Loader2 } from "lucide-react";
import { type FormEvent, useState } from "react";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { appNavigator, useSessionService, useSessionState } from "@/lib/session";
import { Logo } from "../logo";
import { ServerAddressForm } from "../server-address-form";

/** The route's `redirect` when it is a local address ("/" but not "//"), else the dashboard. */
export function signInTarget(redirect: unknown): string {
  return typeof redirect === "string" && redirect.startsWith("/") && !redirect.startsWith("//")
    ? redirect
    : "/dashboard";
}

export function LoginPage({ redirect }: { redirect?: string }) {
  const session = useSessionService();
  const state = useSessionState();
  const [identity, setIdentity] = useState("");
  const [password, setPassword] = useState("");
  const [ownError, setOwnError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setOwnError(null);
    setRunning(true);
    try {
      await session.signIn(identity, password);
      appNavigator().push(signInTarget(redirect));
    } catch (error) {
      setOwnError(error instanceof Error ? error.message : String(error));
    } finally {
      setRunning(false);
    }
  };

  const error = ownError ?? state.error;
  return (
    <main className="flex min-h-full items-center justify-center bg-muted/40 p-6">
      <div className="flex w-full max-w-sm flex-col gap-6 rounded-xl border border-border bg-background p-8 shadow-sm">
        <div className="flex flex-col items-center gap-2 text-center">
          <Logo className="size-10" />
          <h1 className="text-2xl font-semibold">欢迎回来</h1>
          <p className="text-sm text-muted-foreground">登录 Varnel 题库管理中心</p>
        </div>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <div className="flex flex-col gap-2">
            <Label htmlFor="login-identity">用户名或邮箱</Label>
            <Input
              id="login-identity"
              placeholder="请输入用户名或邮箱"
              autoComplete="username"
              autoFocus
              required
              value={identity}
              onChange={(event) => setIdentity(event.target.value)}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor="login-password">密码</Label>
            <Input
              id="login-password"
              type="password"
              placeholder="••••••••"
              autoComplete="current-password"
              required
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
          </div>
          {error && (
            <Alert tone="error">
              <span>
                {error}
                {state.errorKind === "network" && "（网络错误：请检查下方服务器地址）"}
              </span>
            </Alert>
          )}
          <Button type="submit" disabled={running || state.status === "loading"}>
            {running && <Loader2 className="animate-spin" />}
            {running ? "登录中…" : "登录"}
          </Button>
        </form>
        <p className="text-center text-xs text-muted-foreground">忘记密码或需要申请账号？请联系系统管理员</p>
        <details className="text-sm">
          <summary className="cursor-pointer text-muted-foreground">服务器</summary>
          <div className="mt-3">
            <ServerAddressForm />
          </div>
        </details>
      </div>
    </main>
  );
}
