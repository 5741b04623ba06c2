// A router link for an address that may carry a query string: the part before "?" is the route,
// the part after it becomes the search parameters.
import { Link } from "@tanstack/react-router";
import type { ComponentProps } from "react";

/** Reads a search value the way the router does: JSON when it parses, else the text itself. */
function searchValue(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function splitAddress(address: string): { to: string; search: Record<string, unknown> } {
  const at = address.indexOf("?");
  if (at < 0) return { to: address, search: {} };
  const entries = [...new URLSearchParams(address.slice(at + 1))].map(([key, value]) => [
    key,
    searchValue(value),
  ]);
  return { to: address.slice(0, at), search: Object.fromEntries(entries) };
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
