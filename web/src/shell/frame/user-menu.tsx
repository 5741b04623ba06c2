import { useNavigate } from "@tanstack/react-router";
import { LogOut, UserCog } from "lucide-react";
import { useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { displayName, isAdmin, type SessionUser, useSessionService, useSessionState } from "@/lib/session";

function UserLines({ user }: { user: SessionUser | null }) {
  return (
    <span className="flex min-w-0 flex-col text-left leading-tight">
      <span className="truncate text-sm font-medium">{user ? displayName(user) : "用户"}</span>
      <span className="truncate text-xs text-muted-foreground">{isAdmin(user) ? "管理员" : "普通用户"}</span>
    </span>
  );
}

export function UserMenu({ expanded }: { expanded: boolean }) {
  const session = useSessionService();
  const { user } = useSessionState();
  const navigate = useNavigate();
  const [confirming, setConfirming] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const initials = (user ? displayName(user) : "用户").slice(0, 2).toUpperCase();

  const signOut = async () => {
    setSigningOut(true);
    await session.signOut();
    setSigningOut(false);
    setConfirming(false);
  };

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger
          className={cn(
            "flex w-full items-center gap-2 rounded-md p-1.5 hover:bg-muted focus-visible:outline-none",
            !expanded && "justify-center",
          )}
          data-testid="user-menu"
        >
          {/* Named by what it shows (label in name): the user, then what the button opens. The
              initials are the avatar; beside the written name they are decoration. */}
          <span
            aria-hidden={expanded || undefined}
            className="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground"
          >
            {initials}
          </span>
          {expanded ? (
            <UserLines user={user} />
          ) : (
            <span className="sr-only">
              <UserLines user={user} />
            </span>
          )}
          <span className="sr-only">{"，用户菜单"}</span>
        </DropdownMenuTrigger>
        <DropdownMenuContent side="top" align="start">
          <DropdownMenuLabel>
            <UserLines user={user} />
          </DropdownMenuLabel>
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={() => void navigate({ to: "/settings" })}>
            <UserCog />
            个人设置
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => setConfirming(true)}>
            <LogOut />
            退出登录
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <AlertDialog open={confirming} onOpenChange={(open) => !signingOut && setConfirming(open)}>
        <AlertDialogContent>
          <AlertDialogTitle>确认退出登录？</AlertDialogTitle>
          <AlertDialogDescription>退出后需要重新登录才能继续使用管理系统。</AlertDialogDescription>
          <div className="flex justify-end gap-2">
            <AlertDialogCancel asChild>
              <Button variant="outline" disabled={signingOut}>
                取消
              </Button>
            </AlertDialogCancel>
            <Button variant="destructive" disabled={signingOut} onClick={() => void signOut()}>
              {signingOut ? "退出中..." : "确认退出"}
            </Button>
          </div>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}
