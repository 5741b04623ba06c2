// The server address form of the sign-in page and of the settings.
import { type FormEvent, useEffect, useId, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { normaliseBaseUrl } from "@/lib/server-address";
import { useSessionService, useSessionState } from "@/lib/session";

export function ServerAddressForm() {
  const session = useSessionService();
  const { baseUrl } = useSessionState();
  const [value, setValue] = useState(baseUrl);
  const fieldId = useId();
  useEffect(() => setValue(baseUrl), [baseUrl]);
  const changed = normaliseBaseUrl(value) !== baseUrl;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    session.updateBaseUrl(value);
  };

  return (
    <form className="flex flex-col gap-2" onSubmit={submit}>
      <Label htmlFor={fieldId}>服务器地址</Label>
      <Input
        id={fieldId}
        className="font-mono"
        placeholder="http://localhost:3000"
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        value={value}
        onChange={(event) => setValue(event.target.value)}
      />
      <div className="flex items-center gap-3">
        <Button type="submit" size="sm" disabled={!changed}>
          保存
        </Button>
        <span className="text-xs text-muted-foreground">{changed ? "保存后会退出登录" : "已保存"}</span>
      </div>
    </form>
  );
}
