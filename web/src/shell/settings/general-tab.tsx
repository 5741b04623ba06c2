import type { ReactNode } from "react";
import { BUILD_INFO, versionLabel } from "../build-info";
import { ServerAddressForm } from "../server-address-form";
import { UpdatePanel } from "./update-panel";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3 rounded-lg border border-border p-5">
      <h2 className="text-base font-semibold">{title}</h2>
      {children}
    </section>
  );
}

export function GeneralTab() {
  return (
    <div className="flex flex-col gap-4">
      <Section title="连接">
        <p className="text-sm text-muted-foreground">
          本客户端所连接的 web 服务地址。修改后会退出登录，需要用新服务器上的账号重新登录。
        </p>
        <div className="max-w-lg">
          <ServerAddressForm />
        </div>
      </Section>
      <Section title="诊断">
        <dl className="grid grid-cols-[6rem_1fr] gap-y-2 text-sm">
          <dt className="text-muted-foreground">版本</dt>
          <dd>{versionLabel()}</dd>
          <dt className="text-muted-foreground">构建时间</dt>
          <dd className="font-mono">{BUILD_INFO.builtAt || "—"}</dd>
        </dl>
        <UpdatePanel />
      </Section>
    </div>
  );
}
