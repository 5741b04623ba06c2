import { ChevronRight } from "lucide-react";
import { Fragment } from "react";
import { AppLink } from "../app-link";
import { breadcrumbsFor, type NavGroup } from "../navigation";
import { useCurrentPageTitle } from "../page-title";

export function Breadcrumbs({ path, groups }: { path: string; groups: readonly NavGroup[] }) {
  const title = useCurrentPageTitle();
  const crumbs = breadcrumbsFor(path, groups, title);
  return (
    <nav aria-label="面包屑" className="min-w-0">
      <ol className="flex min-w-0 items-center gap-1.5 text-sm text-muted-foreground">
        {crumbs.map((crumb, index) => {
          const last = index === crumbs.length - 1;
          return (
            // biome-ignore lint/suspicious/noArrayIndexKey: the trail is positional
            <Fragment key={index}>
              {index > 0 && <ChevronRight aria-hidden="true" className="size-3.5 shrink-0" />}
              <li className={last ? "truncate font-medium text-foreground" : "truncate"}>
                {crumb.to ? (
                  <AppLink to={crumb.to} className="hover:text-foreground">
                    {crumb.title}
                  </AppLink>
                ) : (
                  <span aria-current={last ? "page" : undefined}>{crumb.title}</span>
                )}
              </li>
            </Fragment>
          );
        })}
      </ol>
    </nav>
  );
}
