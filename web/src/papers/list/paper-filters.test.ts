import { describe, expect, it } from "vitest";
import type { Paper } from "@/lib/records";
import { cardDate, filterPapers, type PaperListFilters, shownNumber } from "./paper-filters";

const paper = (id: string, title: string, status: Paper["status"]): Paper => ({
  id,
  title,
  status,
  timeLimit: 120,
  totalScore: 100,
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
});

const papers = [
  paper("1", "final exam", "published"),
  paper("2", "期中练习", "draft"),
  paper("3", "Final Review", "draft"),
];

describe("paper list filters", () => {
  it.each<[string, PaperListFilters, string[]]>([
    ["nothing set keeps every paper in order", { search: "", status: "all" }, ["1", "2", "3"]],
    ["search ignores case and surrounding spaces", { search: "  FINAL ", status: "all" }, ["1", "3"]],
    ["status alone", { search: "", status: "draft" }, ["2", "3"]],
    ["both filters together", { search: "final", status: "draft" }, ["3"]],
    ["no draft matches", { search: "期末", status: "draft" }, []],
    ["a Chinese substring", { search: "期中", status: "all" }, ["2"]],
  ])("%s", (_name, filters, ids) => expect(filterPapers(papers, filters).map((p) => p.id)).toEqual(ids));
});

describe("card texts", () => {
  it.each([
    ["2026-03-05T08:00:00Z", "2026年3月5日"],
    ["not a date", "—"],
    ["", "—"],
  ])("update date of %j is %j", (value, text) => expect(cardDate(value)).toBe(text));

  it.each([
    [90, "90"],
    [0, "0"],
    [null, "—"],
    [undefined, "—"],
  ])("shows %j as %j", (value, text) => expect(shownNumber(value)).toBe(text));
});
