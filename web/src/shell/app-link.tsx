// A router link for an address that may carry a query string: the part before "?" is the route,
// the part after it becomes the search parameters.
import { Link } from "@tanstack/react-router";
import type { ComponentProps } from "react";

export function splitAddress(address: string): { to: string; search: Record<string, string> } {
  const at = address.indexOf("?");
  if (at < 0) return { to: address, search: {} };
  return { to: address.slice(0, at), search: Object.fromEntries(new URLSearchParams(address.slice(at + 1))) };
}

type AppLinkProps = Omit<ComponentProps<typeof Link>, "to" | "search"> & { to: string };

/**
 * The router marks a link active (aria-current) for every path below its address; navigation
 * entries have their own current-entry rule, so only an exact match counts as active here.
 */
export function AppLink({ to, ...props }: AppLinkProps) {
  const { to: route, search } = splitAddress(to);
  // Addresses here come from navigation tables, not from typed route literals.
  return (
    <Link
      activeOptions={{ exact: true }}
      {...(props as ComponentProps<typeof Link>)}
      to={route as never}
      search={search as never}
    />
  );
}
