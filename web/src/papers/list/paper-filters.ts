// The paper list's client-side filters and the texts its cards show; no React here.
import type { Paper } from "@/lib/records";

export const ALL_STATUSES = "all";
export type StatusFilter = typeof ALL_STATUSES | "published" | "draft";

export type PaperListFilters = { search: string; status: StatusFilter };

export const NO_FILTERS: PaperListFilters = { search: "", status: ALL_STATUSES };

/** The papers that pass both filters, in the server's order. */
export function filterPapers(papers: readonly Paper[], filters: PaperListFilters): Paper[] {
  const needle = filters.search.trim().toLowerCase();
  return papers.filter(
    (paper) =>
      (filters.status === ALL_STATUSES || paper.status === filters.status) &&
      (needle === "" || (paper.title ?? "").toLowerCase().includes(needle)),
  );
}

const cardDateFormat = new Intl.DateTimeFormat("zh-CN", { year: "numeric", month: "short", day: "numeric" });

/** The card's update date, or "—" when the stored text is not a date. */
export function cardDate(updatedAt: string | null | undefined): string {
  const time = updatedAt ? Date.parse(updatedAt) : Number.NaN;
  return Number.isNaN(time) ? "—" : cardDateFormat.format(time);
}

/** The view's local date and time, or null when there is none to show. */
export function localDateTime(updatedAt: string | null | undefined): string | null {
  const time = updatedAt ? Date.parse(updatedAt) : Number.NaN;
  return Number.isNaN(time) ? null : new Date(time).toLocaleString("zh-CN");
}

/** A number for a tile or badge, "—" in place of a missing one. */
export function shownNumber(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "—";
}
